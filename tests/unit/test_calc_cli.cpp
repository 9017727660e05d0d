// Runs "kestrix-cli calc" as a user would and checks that it answers with the numbers and messages
// of the model the pages use.
#include "calculator/CalcArguments.h"
#include "calculator/CalculatorPlans.h"
#include "calculator/DiskFormulas.h"
#include "calculator/RecorderCatalogue.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

QList<DiskFormulas::ChannelRow> channelsOf(const QStringList& args)
{
    QList<DiskFormulas::ChannelRow> rows;
    QString error;
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--channel"))
            rows << *CalcArguments::parseDiskChannel(args[i + 1], error);
    }
    return rows;
}

} // namespace

TEST(CalcCli, DiskAnswersMatchTheModel)
{
    struct Case
    {
        const char* args;
        qint64 hours, amount;
        bool byDays;
    };
    const Case cases[] = {
        {"--channel 4096 --hours 24 --days 30", 24, 30, true},
        {"--channel 2048:30% --channel 4096 --channel 512:50 --hours 12 --days 7", 12, 7, true},
        {"--channel 4096 --disk-gb 2048", 24, 2048, false},
        {"--channel 16:10 --channel 16384 --hours 8 --disk-gb 67000000", 8, 67000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const QStringList args = words(c.args);
        const CliRun run =
            runCalc(QStringList{QStringLiteral("disk")} + args + QStringList{QStringLiteral("--json")});
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        const QJsonObject answer = run.json.object();
        const QList<DiskFormulas::ChannelRow> rows = channelsOf(args);
        if (c.byDays) {
            const auto space = DiskFormulas::diskSpaceForRecordTime(rows, rows.size(), c.amount, c.hours);
            EXPECT_EQ(answer.value(QStringLiteral("gb")).toVariant().toLongLong(), space.displayedGb);
            EXPECT_EQ(answer.value(QStringLiteral("tb")).toVariant().toLongLong(), space.displayedTb);
        } else {
            const auto time = DiskFormulas::recordTimeForDiskSpace(rows, rows.size(), c.amount, c.hours);
            EXPECT_EQ(answer.value(QStringLiteral("days")).toVariant().toULongLong(), time.days);
            EXPECT_EQ(answer.value(QStringLiteral("weeks")).toVariant().toULongLong(), time.weeks);
            EXPECT_EQ(answer.value(QStringLiteral("months")).toVariant().toULongLong(), time.months);
        }
    }
    // The worked cases, as a planner reads them.
    EXPECT_EQ(runCalc(words("disk --channel 4096 --days 30 --json"))
                  .json.object()
                  .value(QStringLiteral("gb"))
                  .toInt(),
              1234);
    EXPECT_EQ(runCalc(words("disk --channel 4096 --disk-gb 2048 --json"))
                  .json.object()
                  .value(QStringLiteral("days"))
                  .toInt(),
              50);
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

TEST(CalcCli, RecorderAssignmentMatchesThePacking)
{
    const CliRun run = runCalc(words("nvr --model KX-N1601 --cameras 2048+512:36 --cameras 0+1024:3 --json"));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const auto expected =
        CalculatorPlans::recorderCount(2, {{1, 2048, 512, 36}, {2, 0, 1024, 3}}, QStringLiteral("KX-N1601"));
    const QJsonObject answer = run.json.object();
    EXPECT_EQ(answer.value(QStringLiteral("recorders")).toInt(), expected.recorders);
    const QJsonArray blocks = answer.value(QStringLiteral("assignment")).toArray();
    ASSERT_EQ(blocks.size(), expected.packing.size());
    for (int i = 0; i < blocks.size(); ++i) {
        const QJsonArray placed = blocks[i].toObject().value(QStringLiteral("cameras")).toArray();
        ASSERT_EQ(placed.size(), expected.packing[i].size());
        for (int j = 0; j < placed.size(); ++j) {
            EXPECT_EQ(placed[j].toObject().value(QStringLiteral("row")).toInt(),
                      expected.packing[i][j].first);
            EXPECT_EQ(placed[j].toObject().value(QStringLiteral("cameras")).toInt(),
                      expected.packing[i][j].second);
        }
        EXPECT_EQ(blocks[i].toObject().value(QStringLiteral("channelsUsed")).toInt(),
                  expected.loads[i].channelsUsed);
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

TEST(CalcCli, ListsTheCatalogue)
{
    const CliRun run = runCalc(words("models --json"));
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray models = run.json.array();
    ASSERT_EQ(models.size(), recorderCatalogue().size());
    for (int i = 0; i < models.size(); ++i) {
        EXPECT_EQ(models[i].toObject().value(QStringLiteral("model")).toString(),
                  recorderCatalogue()[i].name);
        EXPECT_EQ(models[i].toObject().value(QStringLiteral("bandwidthKbps")).toInt(),
                  recorderCatalogue()[i].bandwidthKbps);
    }
}
