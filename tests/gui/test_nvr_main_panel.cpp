// The recorder page on an in-memory segment where the test plays three recorders: the list filled by
// the control protocol's search, and a reboot batch with a success, a refused login and a silent
// recorder that the time-out closes.
#include "base/Clock.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "nvr/ui/NvrMainPanel.h"
#include "widgets/ui/DeviceTable.h"
#include "widgets/ui/OperationLogView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Hardware address of the single adapter in the fixture's table; the replies built by reply()
// begin with the same six bytes.
const quint8 kAdapter[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};

// Runs a nested event loop for 5 ms at a time, so queued signals, timers and replies get delivered
// between checks. It returns done() once more after the loop, so a condition that turns true just
// at the deadline still counts.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// A reply as a recorder sends it: to the adapter, from the recorder, "RECO", type, result, payload.
QByteArray reply(quint8 last, quint8 type, quint8 result, const QByteArray& payload = {})
{
    // Byte positions follow from the pieces: eleven header bytes, the sender's last byte at index
    // 11, seven fixed bytes at 12 to 18, the type at 19, the result at 20 and the payload from 21
    // on. The responder reads the type from the same index.
    QByteArray frame = QByteArray::fromHex("02000000000aaabbcc0000") + char(last) +
                       QByteArray::fromHex("80085245434f00") + char(type) + char(result) + payload;
    // Every reply is padded with zeros to 256 bytes.
    frame.append(QByteArray(256 - frame.size(), '\0'));
    return frame;
}

struct RecorderPage : ::testing::Test
{
    MemoryCaptureNetwork network{10};
    ZvspFixedAdapterTable table;
    ManualClock clock;
    std::unique_ptr<NvrControlSession> session;
    std::unique_ptr<NvrMainPanel> panel;
    QStringList messages;

    RecorderPage()
    {
        ZvspAdapterTableEntry adapter;
        adapter.name = "eth0";
        std::memcpy(adapter.hardwareAddress, kAdapter, 6);
        table.entries = {adapter};
        // Recorders ...01 and ...02 answer a reboot with 0 and 32; ...03 stays silent.
        network.setResponder([](const QString&, const QByteArray& frame) {
            QList<QByteArray> out;
            const quint8 type = static_cast<quint8>(frame.at(19));
            if (type == 1) {
                for (quint8 i = 1; i <= 3; ++i)
                    out.append(
                        reply(i, 1, 0,
                              QStringLiteral("nvr%1;198.18.0.%2;255.255.255.0;198.18.0.1;198.18.0.1;V4.1;"
                                             "KX-N1608;aa:bb:cc:00:00:%3;80;3600;")
                                  .arg(i)
                                  .arg(150 + i)
                                  .arg(i, 2, 10, QLatin1Char('0'))
                                  .toLatin1()));
            } else if (type == 6 && frame.at(5) != '\x03') {
                out.append(reply(static_cast<quint8>(frame.at(5)), 6, frame.at(5) == '\x01' ? 0 : 32));
            }
            return out;
        });
        // The session is built after the responder is set, and the panel is built on the session,
        // so the fixture owns both in that order.
        session = std::make_unique<NvrControlSession>(network, table, clock);
        panel = std::make_unique<NvrMainPanel>(nullptr, nullptr, session.get());
        // Collects each box as "title|text", so the tests can compare whole messages instead of
        // showing dialogs.
        panel->setMessageSink([this](const QString& title, const QString& text, bool) {
            messages << title + QLatin1Char('|') + text;
        });
        panel->on_passwordChanged(QStringLiteral("Secret-123"));
    }

    // Returns an empty string for a missing cell, so a check for an empty progress column passes
    // whether the item is blank or absent.
    QString logText(int row, int column) const
    {
        const QTableWidgetItem* item = panel->operationLog()->table()->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(RecorderPage, RefreshListsRecordersAndRebootEndsWithEveryResult)
{
    panel->on_refresh();
    // The search is asynchronous, so the table only reaches three rows after the event loop has
    // delivered all three replies.
    ASSERT_TRUE(waitFor([&] { return panel->recorderTable()->modelCount() == 3; }));
    // The table keys rows by the upper-case hardware address, although the payload carries it in
    // lower case. Column 3 holds the IPv4 address.
    EXPECT_EQ(panel->recorderTable()->cellText(QStringLiteral("AA:BB:CC:00:00:02"), 3),
              QStringLiteral("198.18.0.152"));

    panel->recorderTable()->onSelectAllCheckBoxClicked(true);
    panel->nvrRebootBatch(0, panel->recorderTable()->checkedKeys());
    // Three start lines, then the two results.
    ASSERT_TRUE(waitFor([&] { return panel->operationLog()->rowCount() == 5; }));
    // No finish message yet: recorder 03 never answers, so the batch is still open.
    EXPECT_TRUE(messages.isEmpty());
    // A second batch while the first is open is refused with one "still running" message.
    panel->nvrRebootBatch(0, panel->recorderTable()->checkedKeys());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("still running"))) << messages[0].toStdString();

    // The manual clock moves by exactly the time-out, so checkTimeouts() closes the silent
    // recorder. That gives 1 success plus 2 failures (the refused login and the time-out) out of
    // 3.
    clock.advance(NvrBatchBook::kTimeoutMs);
    session->checkTimeouts();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], QStringLiteral("NVR Reboot Finished|Total: 3   Success: 1  Fail: 2"));
    const int last = panel->operationLog()->rowCount() - 1;
    EXPECT_EQ(logText(last, 2),
              QStringLiteral("[198.18.0.153] [aa:bb:cc:00:00:03] Fail to reboot, connection timed out."));
    // Column 3 is the progress count, here the third result of three.
    EXPECT_EQ(logText(last, 3), QStringLiteral("3 / 3"));
    EXPECT_EQ(panel->recorderTable()->resultOf(QStringLiteral("AA:BB:CC:00:00:01")), RowResult::Succeeded);
    EXPECT_EQ(panel->recorderTable()->resultOf(QStringLiteral("AA:BB:CC:00:00:02")), RowResult::Failed);
}

TEST_F(RecorderPage, ABatchOfOneShowsNoProgress)
{
    // No search has run, so the table is empty. The batch works from the lower-case key alone.
    panel->nvrRebootBatch(0, {QStringLiteral("aa:bb:cc:00:00:01")});
    ASSERT_TRUE(waitFor([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0], QStringLiteral("NVR Reboot Finished|Total: 1   Success: 1  Fail: 0"));
    const int last = panel->operationLog()->rowCount() - 1;
    // With a single recorder the progress column stays empty.
    EXPECT_EQ(logText(last, 3), QString());
}

} // namespace
