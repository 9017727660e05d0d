#include "base/Clock.h"
#include "nvr/NvrControlSettings.h"
#include "nvr/batch/NvrBatchBook.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QList<NvrBatchTarget> kThree = {{QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("198.18.0.1")},
                                      {QStringLiteral("AA:BB:CC:00:00:02"), QStringLiteral("198.18.0.2")},
                                      {QStringLiteral("AA:BB:CC:00:00:03"), QStringLiteral("198.18.0.3")}};

TEST(NvrBatchBookTest, ResultsAreCountedOncePerRecorder)
{
    ManualClock clock;
    NvrBatchBook book(clock);
    ASSERT_TRUE(book.start(NvrBatchKind::Reboot, kThree));
    EXPECT_FALSE(book.start(NvrBatchKind::Reboot, kThree)) << "a second batch of a running kind is refused";

    NvrBatchLine line;
    ASSERT_TRUE(book.complete(NvrBatchKind::Reboot, QStringLiteral("aa:bb:cc:00:00:01"), 0, line));
    EXPECT_EQ(line.text, QStringLiteral("[198.18.0.1] [aa:bb:cc:00:00:01] Reboot successfully."));
    EXPECT_FALSE(line.failure);
    EXPECT_EQ(line.progressText(), QStringLiteral("1 / 3"));
    // The same reply seen on a second adapter, and a reply from a recorder outside the batch.
    EXPECT_FALSE(book.complete(NvrBatchKind::Reboot, QStringLiteral("AA:BB:CC:00:00:01"), 0, line));
    EXPECT_FALSE(book.complete(NvrBatchKind::Reboot, QStringLiteral("AA:BB:CC:00:00:09"), 0, line));
    EXPECT_FALSE(book.complete(NvrBatchKind::Reset, QStringLiteral("AA:BB:CC:00:00:02"), 0, line));

    ASSERT_TRUE(book.complete(NvrBatchKind::Reboot, QStringLiteral("AA:BB:CC:00:00:02"), 32, line));
    EXPECT_EQ(line.text,
              QStringLiteral(
                  "[198.18.0.2] [aa:bb:cc:00:00:02] Fail to reboot, username or password is incorrect."));
    EXPECT_TRUE(line.failure);
    EXPECT_FALSE(line.finished);
    ASSERT_TRUE(book.complete(NvrBatchKind::Reboot, QStringLiteral("AA:BB:CC:00:00:03"), 34, line));
    EXPECT_TRUE(line.finished);
    EXPECT_EQ(line.summaryTitle, QStringLiteral("NVR Reboot Finished"));
    EXPECT_EQ(line.summaryText, QStringLiteral("Total: 3   Success: 1  Fail: 2"));
    EXPECT_FALSE(book.isRunning(NvrBatchKind::Reboot));
    EXPECT_TRUE(book.start(NvrBatchKind::Reboot, kThree));
}

TEST(NvrBatchBookTest, ResultTextsByKind)
{
    struct Case
    {
        NvrBatchKind kind;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {NvrBatchKind::Modify, 255, "[ip] Modify success."},
        {NvrBatchKind::Modify, 33, "[ip] Fail to modify, no permission."},
        {NvrBatchKind::Modify, -1, "[ip] Fail to modify, connection timed out."},
        {NvrBatchKind::Reset, 0, "[ip] [mac] Reset successfully. reboot..."},
        {NvrBatchKind::Reset, 33, "[ip] [mac] Fail to reset, no permission."},
        {NvrBatchKind::SetTime, 34, "[ip] [mac] Fail to set system time, network error."},
        {NvrBatchKind::SetTime, -1, "[ip] [mac] Fail to set system time, connection timed out."},
        {NvrBatchKind::Reboot, 7, "[ip] [mac] Fail, the recorder answered 7."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NvrBatchBook::resultText(c.kind, c.result, QStringLiteral("ip"), QStringLiteral("MAC")),
                  QString::fromLatin1(c.text));
}

TEST(NvrBatchBookTest, SilentRecordersFailAfterTwentySecondsForEveryKind)
{
    ManualClock clock;
    NvrBatchBook book(clock);
    const NvrBatchTarget one{QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("198.18.0.1")};
    ASSERT_TRUE(book.start(NvrBatchKind::SetTime, kThree));
    ASSERT_TRUE(book.start(NvrBatchKind::Reset, {one}));
    NvrBatchLine line;
    ASSERT_TRUE(book.complete(NvrBatchKind::SetTime, kThree[1].mac, 0, line));
    EXPECT_EQ(book.msUntilNextTimeout(), 20000);

    clock.advance(19999);
    EXPECT_TRUE(book.expire().isEmpty());
    clock.advance(1);
    const QList<NvrBatchLine> lines = book.expire();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text,
              QStringLiteral("[198.18.0.1] [aa:bb:cc:00:00:01] Fail to reset, connection timed out."));
    EXPECT_FALSE(lines[0].showsProgress()) << "a batch of one shows no progress";
    EXPECT_EQ(
        lines[1].text,
        QStringLiteral("[198.18.0.1] [aa:bb:cc:00:00:01] Fail to set system time, connection timed out."));
    EXPECT_TRUE(lines[1].failure);
    EXPECT_TRUE(lines[2].finished);
    EXPECT_EQ(lines[2].summaryText, QStringLiteral("Total: 3   Success: 1  Fail: 2"));
    EXPECT_EQ(book.msUntilNextTimeout(), -1);
    EXPECT_FALSE(book.complete(NvrBatchKind::Reset, one.mac, 0, line)) << "a late reply changes nothing";
}

TEST(NvrControlSettingsTest, DeviceTextFallsBackWhenMissingOrTooLong)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    EXPECT_EQ(NvrControlSettings::deviceTextFrom(path), QStringLiteral("KestrixRecorderControl"));
    ASSERT_TRUE(TestSupport::writeFile(path, "[NvrControl]\nDEVICETEXT=" + QByteArray(127, 'k') + "\n"));
    EXPECT_EQ(NvrControlSettings::deviceTextFrom(path), QString(127, QLatin1Char('k')));
    ASSERT_TRUE(TestSupport::writeFile(path, "[NvrControl]\nDEVICETEXT=" + QByteArray(128, 'k') + "\n"));
    EXPECT_EQ(NvrControlSettings::deviceTextFrom(path), QStringLiteral("KestrixRecorderControl"));
}

} // namespace
