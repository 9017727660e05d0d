// Runs "kestrix-cli calc" as a user would and checks its numbers against values worked out by hand
// and its messages against the pages' texts.
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct CliRun
{
    int exitCode = -1;
    QJsonDocument json;
    QString err;
};

CliRun runCalc(const QStringList& args)
{
    QProcess process;
    process.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
                  QStringList{QStringLiteral("calc")} + args);
    CliRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.json = QJsonDocument::fromJson(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Expected values worked by hand from the disk formulas (space: kbit = total x seconds a day x days,
// GB = kbit / 1000 / 1000 / 8 x 0.93; time: seconds = GB x 8e6 / total / 0.93, whole days + 1).
TEST(CalcCli, DiskAnswersAsWorkedByHand)
{
    struct Case
    {
        const char* args;
        const char* key1;
        qint64 value1;
        const char* key2;
        qint64 value2;
    };
    const Case cases[] = {
        // 4096 x 86400 x 30 = 10 616 832 000 kbit -> 1234.21 GB -> 1234 GB, 2 TB.
        {"disk --channel 4096 --hours 24 --days 30", "gb", 1234, "tb", 2},
        // 2048 x 0.3 = 614 (whole kbps after each channel) + 4096 + 512 x 0.5 = 4966 kbps;
        // 4966 x 43200 x 7 = 1 501 718 400 kbit -> 174.57 GB -> 175 GB, 1 TB.
        {"disk --channel 2048:30% --channel 4096 --channel 512:50 --hours 12 --days 7", "gb", 175, "tb", 1},
        // 2048 GB x 8e6 / 4096 = 4 000 000 s / 0.93 = 4 301 075 s = 49 whole days: 50 days, 7 weeks.
        {"disk --channel 4096 --disk-gb 2048", "days", 50, "weeks", 7},
        // 100 GB x 8e6 / 1024 = 781 250 s / 0.93 = 840 053 s; 10 h a day: 23 whole days -> 24 days, 3 weeks.
        {"disk --channel 1024 --hours 10 --disk-gb 100", "days", 24, "weeks", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = runCalc(words(c.args) + QStringList{QStringLiteral("--json")});
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        const QJsonObject answer = run.json.object();
        EXPECT_EQ(answer.value(QLatin1String(c.key1)).toVariant().toLongLong(), c.value1);
        EXPECT_EQ(answer.value(QLatin1String(c.key2)).toVariant().toLongLong(), c.value2);
    }
}

TEST(CalcCli, CapacityAnswersMatchTheModel)
{
    struct Case
    {
        const char* args;
        int cameras, channels;
    };
    const Case cases[] = {
        {"--recorder KX-N0801:3 --primary 4096 --secondary 0", 24, 24},
        {"--recorder KX-N0801:3 --primary 8192 --secondary 2048", 12, 24},
        {"--recorder KX-N1601:2 --primary 4096 --secondary 512", 32, 32},
        {"--recorder KX-N0401:3 --primary 16384kbps --secondary 2048kbps", 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = runCalc(QStringList{QStringLiteral("ipc")} + words(c.args) +
                                   QStringList{QStringLiteral("--json")});
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        EXPECT_EQ(run.json.object().value(QStringLiteral("cameras")).toInt(), c.cameras);
        EXPECT_EQ(run.json.object().value(QStringLiteral("channels")).toInt(), c.channels);
    }
}

// 36 cameras of 2048+512 and 3 of 0+1024 on a 16-channel, 81920 kbps recorder, first fit in row order:
// the channels run out first (16 x 2560 = 40960 kbps), so 16 and 16 of the first row, then the last 4
// with the 3 of the second row: 3 recorders.
TEST(CalcCli, RecorderAssignmentAsWorkedByHand)
{
    const CliRun run = runCalc(words("nvr --model KX-N1601 --cameras 2048+512:36 --cameras 0+1024:3 --json"));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QJsonObject answer = run.json.object();
    EXPECT_EQ(answer.value(QStringLiteral("recorders")).toInt(), 3);
    const QVector<QVector<QPair<int, int>>> placed = {{{1, 16}}, {{1, 16}}, {{1, 4}, {2, 3}}};
    const int channelsUsed[] = {16, 16, 7};
    const QJsonArray blocks = answer.value(QStringLiteral("assignment")).toArray();
    ASSERT_EQ(blocks.size(), 3);
    for (int i = 0; i < blocks.size(); ++i) {
        const QJsonArray cameras = blocks[i].toObject().value(QStringLiteral("cameras")).toArray();
        ASSERT_EQ(cameras.size(), placed[i].size()) << i;
        for (int j = 0; j < cameras.size(); ++j) {
            EXPECT_EQ(cameras[j].toObject().value(QStringLiteral("row")).toInt(), placed[i][j].first);
            EXPECT_EQ(cameras[j].toObject().value(QStringLiteral("cameras")).toInt(), placed[i][j].second);
        }
        EXPECT_EQ(blocks[i].toObject().value(QStringLiteral("channelsUsed")).toInt(), channelsUsed[i]);
    }
}

TEST(CalcCli, RefusalsAndWrongUsage)
{
    struct Case
    {
        const char* args;
        int exitCode;
        const char* message; // the page's message for refusals
    };
    const Case cases[] = {
        {"ipc --recorder KX-N0801:3", 1, "Please Select IPC Bitrate!"},
        {"ipc --primary 4096", 1, "Please add one NVR at least!"},
        {"disk --channel 4096 --days 0", 1, "Video recording time should be more than 0 days"},
        {"disk --channel 4096 --hours 0 --days 3", 1, "Record Time should be more than 0 hours every day"},
        {"disk --channel 4096 --hours 25 --days 3", 1, "Record Time can't be more than 24 hours every day"},
        {"disk --channel 4096 --days 366", 1, "Recording time should less than 365 days!"},
        {"disk --channel 4096 --disk-gb 67000001", 1, "Hard disk maximum capacity 67000000 GB!"},
        {"disk --days 3", 1, "Please Add One Channel At least!"},
        {"nvr --model KX-N0401 --cameras 0+0:5", 1,
         "The main rate and time rate of IPC can not be 0 at the same time!"},
        {"nvr --model KX-N0401 --cameras 16+0:100001", 2, nullptr},
        {"nvr --model KX-N9999 --cameras 16+0:1", 2, nullptr},
        {"disk --channel 4000 --days 3", 2, nullptr},
        {"disk --channel 4096 --days 3 --disk-gb 5", 2, nullptr},
        {"disk --channel 4096 --days three", 2, nullptr},
        {"ipc --recorder KX-N0801:3 --primary 4096 --bogus", 2, nullptr},
        {"frobnicate", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = runCalc(words(c.args));
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.err);
        if (c.message)
            EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << qPrintable(run.err);
    }
    const CliRun json = runCalc(words("ipc --recorder KX-N0801:3 --json"));
    EXPECT_EQ(json.json.object().value(QStringLiteral("messageId")).toInt(), 100014);
    EXPECT_EQ(json.json.object().value(QStringLiteral("error")).toString(),
              QStringLiteral("Please Select IPC Bitrate!"));
}

// The catalogue is product data: 36 models, each carrying one of the eleven (channels, bandwidth) pairs
// of the recorder range, and every pair carried by some model.
TEST(CalcCli, ListsTheCatalogue)
{
    const CliRun run = runCalc(words("models --json"));
    ASSERT_EQ(run.exitCode, 0);
    const QSet<QPair<int, int>> pairs = {{4, 20480},   {4, 40960},   {8, 40960},   {8, 81920},
                                         {9, 92160},   {16, 81920},  {16, 163840}, {32, 98304},
                                         {32, 327680}, {48, 327680}, {64, 327680}};
    const QJsonArray models = run.json.array();
    EXPECT_EQ(models.size(), 36);
    QSet<QPair<int, int>> seen;
    for (const QJsonValue& model : models) {
        const QPair<int, int> pair(model.toObject().value(QStringLiteral("channels")).toInt(),
                                   model.toObject().value(QStringLiteral("bandwidthKbps")).toInt());
        EXPECT_TRUE(pairs.contains(pair))
            << model.toObject().value(QStringLiteral("model")).toString().toStdString();
        seen.insert(pair);
    }
    EXPECT_EQ(seen, pairs);
}
