// The recorder network page on an in-memory segment: the checks that refuse a modification before
// anything is sent, and a modification that goes out as set-network frames to the checked recorders.
#include "base/Clock.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "nvr/ui/NvrMainPanel.h"
#include "nvr/ui/NvrNetworkPanel.h"
#include "widgets/ui/DeviceTable.h"

#include <QLineEdit>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const quint8 kAdapter[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};

ZvNvrCtrl recorder(int i, int active = 1)
{
    ZvNvrCtrl nvr;
    nvr.setMac(QStringLiteral("AA:BB:CC:00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
    nvr.setIpv4Address(QStringLiteral("198.18.0.%1").arg(150 + i));
    nvr.setSubnetMask(QStringLiteral("255.255.255.0"));
    nvr.setGateway(QStringLiteral("198.18.0.1"));
    nvr.setDns(QStringLiteral("198.18.0.1"));
    nvr.setDeviceName(QStringLiteral("nvr%1").arg(i));
    nvr.setHttpPort(80);
    nvr.setActiveStatus(active);
    return nvr;
}

struct NetworkPage : ::testing::Test
{
    MemoryCaptureNetwork network{10};
    ZvspFixedAdapterTable table;
    ManualClock clock;
    std::unique_ptr<NvrControlSession> session;
    std::unique_ptr<NvrMainPanel> panel;
    QStringList told;
    QStringList asked;
    QList<QByteArray> setNetworkFrames;

    NetworkPage()
    {
        ZvspAdapterTableEntry adapter;
        adapter.name = "eth0";
        std::memcpy(adapter.hardwareAddress, kAdapter, 6);
        table.entries = {adapter};
        // Keeps every type-2 (set-network) request and answers nothing, so the tests see what was
        // sent and no reply changes the page.
        network.setResponder([this](const QString&, const QByteArray& frame) {
            if (frame.at(19) == 2)
                setNetworkFrames.append(frame);
            return QList<QByteArray>();
        });
        session = std::make_unique<NvrControlSession>(network, table, clock);
        // Unlike the main-page test, this panel is also given the manual clock.
        panel = std::make_unique<NvrMainPanel>(nullptr, nullptr, session.get(), &clock);
        panel->setMessageSink([](const QString&, const QString&, bool) {});
        panel->on_passwordChanged(QStringLiteral("Secret-123"));
        // Every question is answered yes, so a refusal can only come from the page's own checks.
        // Questions go to asked and notices go to told.
        page()->setPrompt([this](bool question, const QString&, const QString& text) {
            (question ? asked : told) << text;
            return true;
        });
    }

    NvrNetworkPanel* page() const { return panel->networkPanel(); }

    // Writes each field through the line edit's object name, as a user's typing would, instead of
    // through a panel setter.
    void fill(const QString& ip, const QString& name = QStringLiteral("lobby"))
    {
        const std::pair<const char*, QString> values[] = {
            {"deviceNameLineEdit", name},
            {"ipLineEdit", ip},
            {"portLineEdit", QStringLiteral("80")},
            {"netmaskLineEdit", QStringLiteral("255.255.255.0")},
            {"gatewayLineEdit", QStringLiteral("198.18.0.1")},
            {"dnsLineEdit", QStringLiteral("198.18.0.1")}};
        for (const auto& [objectName, value] : values)
            page()->findChild<QLineEdit*>(QLatin1String(objectName))->setText(value);
    }

    // Inserts recorders through the panel's signal, with at most one inactive, then checks all
    // rows on the network page.
    void show(int count, int inactiveIndex = -1)
    {
        for (int i = 1; i <= count; ++i)
            emit panel->insertNvrItem(recorder(i, i == inactiveIndex ? 0 : 1));
        page()->onSelectAllCheckBoxClicked(true);
    }
};

TEST_F(NetworkPage, SevenRecordersFromDot250AreRefusedAndNothingIsSent)
{
    show(7);
    // Seven addresses starting at .250 would need .250 to .256. The last one is past .255, so the
    // page refuses the batch after the count question has been asked.
    fill(QStringLiteral("198.18.1.250"));
    page()->on_modifyButton_clicked();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first(), QStringLiteral("Begin IP: 198.18.1.250, You have been selected 7 device(s)\n"
                                           "Doing so will cause IP error."));
    EXPECT_EQ(asked, QStringList{QStringLiteral("7 devices will be modified. Continue?")});
    EXPECT_TRUE(setNetworkFrames.isEmpty());
}

TEST_F(NetworkPage, SixRecordersFromDot250EndOnDot255)
{
    // Six addresses from .250 end exactly on .255, so there is no refusal and one frame goes out
    // per checked recorder.
    show(6);
    fill(QStringLiteral("198.18.1.250"));
    page()->on_modifyButton_clicked();
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(setNetworkFrames.size(), 6);
    // The address is the second field of the payload (from byte 21 on).
    EXPECT_TRUE(setNetworkFrames.last().mid(21).startsWith("lobby;198.18.1.255;"))
        << setNetworkFrames.last().mid(21, 40).toStdString();
}

TEST_F(NetworkPage, RefusalsBeforeAnythingIsSent)
{
    struct Case
    {
        int recorders;
        int inactive;
        QString name;
        QString ip;
        QString message;
    };
    // Each case has one cause of refusal: nothing checked, the second of three recorders inactive,
    // a name containing the field separator ';', or a loopback address.
    const Case cases[] = {
        {0, -1, QStringLiteral("lobby"), QStringLiteral("198.18.1.10"),
         QStringLiteral("Please select one NVR device at least.")},
        {3, 2, QStringLiteral("lobby"), QStringLiteral("198.18.1.10"),
         QStringLiteral("Please activate the device first.")},
        {1, -1, QStringLiteral("lobby;2"), QStringLiteral("198.18.1.10"),
         QStringLiteral("Device name can't contain these characters ;")},
        {1, -1, QStringLiteral("lobby"), QStringLiteral("127.0.0.1"), QStringLiteral("Invalid IP address.")},
    };
    for (const Case& c : cases) {
        told.clear();
        // Clears the table before each case, so recorders from the previous case do not stay
        // checked.
        emit panel->deleteAllNvrItem();
        show(c.recorders, c.inactive);
        fill(c.ip, c.name);
        page()->on_modifyButton_clicked();
        EXPECT_EQ(told, QStringList{c.message}) << c.message.toStdString();
    }
    // Checked once after all cases: none of the four refusals sent a frame.
    EXPECT_TRUE(setNetworkFrames.isEmpty());
}

TEST_F(NetworkPage, ARecorderModifiedAMomentAgoIsNotSentAgain)
{
    QStringList refusals;
    // Replaces the fixture's silent sink, so the batch's refusal text is captured here.
    panel->setMessageSink([&](const QString&, const QString& text, bool) { refusals << text; });
    ZvNvrCtrl modified = recorder(1);
    // A non-zero operation state marks the recorder as recently modified. The refusal names it by
    // its hardware address, and no set-network frame has been sent when the call returns.
    modified.setOperationState(1);
    panel->nvrModifyBatch({recorder(2), modified});
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals.first().startsWith(QStringLiteral("AA:BB:CC:00:00:01")))
        << refusals.first().toStdString();
    EXPECT_TRUE(setNetworkFrames.isEmpty());
}

} // namespace
