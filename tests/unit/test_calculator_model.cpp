/*
 * Tests the calculator model directly, without the command line: the disk space and record time
 * formulas, the bitrate index tables and presets, the recorder catalogue, the camera capacity and
 * first-fit recorder packing in Calculate, the message that CalculatorPlans picks for each
 * refusal, and the CalcArguments parsers. Each test walks a table of cases under SCOPED_TRACE, so
 * a failure names its case. Plan results carry a message id that is 0 on success, and an argument
 * such as a row number. Values are checked only when the result is ok. Each Calculate is built
 * fresh per case, because packingResult() reports the last requiredRecorderCount() call.
 */
#include "calculator/BitrateTables.h"
#include "calculator/CalcArguments.h"
#include "calculator/Calculate.h"
#include "calculator/CalculatorPlans.h"
#include "calculator/DiskFormulas.h"
#include "calculator/RecorderCatalogue.h"

#include <QSet>
#include <gtest/gtest.h>

using DiskFormulas::ChannelRow;

namespace {
// Builds a checked row with the bitrate as text, as a page row would hold it. The default event
// text "-" means continuous recording, counted as 100 %, and passing false for checked gives a row
// that the formulas skip.
ChannelRow channel(int kbps, const char* event = "-", bool checked = true)
{
    return ChannelRow{checked, QString::number(kbps), QString::fromLatin1(event)};
}
} // namespace

TEST(DiskFormulas, DiskSpaceForRecordTime)
{
    struct Case
    {
        const char* name;
        QList<ChannelRow> rows;
        qint64 days, hours;
        int message;
        qint64 gb, tb;
    };
    // Worked example for the first case: 4096 kbps x 86400 s x 30 days = 10 616 832 000 kbit, and
    // / 8e6 that is 1327.104 GB; x 0.93 gives 1234.2, shown as 1234 GB and 2 TB. At 50 % the share
    // halves this to 617 GB and 1 TB. An unchecked 8192 row leaves the first result unchanged.
    const Case cases[] = {
        {"one 4096 channel, 30 days", {channel(4096)}, 30, 24, 0, 1234, 2},
        {"event share counts", {channel(4096, "50%")}, 30, 24, 0, 617, 1},
        {"unchecked rows ignored", {channel(4096), channel(8192, "-", false)}, 30, 24, 0, 1234, 2},
        {"no rows", {}, 30, 24, CalcMsg::NoChannel, 0, 0},
        {"none checked", {channel(4096, "-", false)}, 30, 24, CalcMsg::NoChannelToCalculate, 0, 0},
        {"zero hours", {channel(4096)}, 30, 0, CalcMsg::HoursZero, 0, 0},
        {"too many hours", {channel(4096)}, 30, 25, CalcMsg::HoursTooMany, 0, 0},
        {"zero days", {channel(4096)}, 0, 24, CalcMsg::PeriodZero, 0, 0},
        {"too many days", {channel(4096)}, 366, 24, CalcMsg::PeriodTooLong, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiskFormulas::DiskSpace result =
            DiskFormulas::diskSpaceForRecordTime(c.rows, c.rows.size(), c.days, c.hours);
        EXPECT_EQ(result.message.id, c.message);
        // A result is ok exactly when its message id is 0, so every refusal must both set an id
        // and clear ok.
        EXPECT_EQ(result.ok, c.message == 0);
        if (result.ok) {
            EXPECT_EQ(result.displayedGb, c.gb);
            EXPECT_EQ(result.displayedTb, c.tb);
        }
    }
    // The exact figure keeps the fraction that displayedGb drops: 1327.104 x 0.93 rather than
    // 1234.
    const auto exact = DiskFormulas::diskSpaceForRecordTime({channel(4096)}, 1, 30, 24);
    EXPECT_NEAR(exact.gb, 1327.104 * 0.93, 1e-9);
}

TEST(DiskFormulas, RecordTimeForDiskSpace)
{
    struct Case
    {
        const char* name;
        QList<ChannelRow> rows;
        qint64 diskGb, hours;
        int message;
        quint64 days, weeks, months;
    };
    // 2048 GB x 8e6 / 4096 kbps = 4 000 000 s, and / 0.93 that is 4 301 075 s, or 49 whole days
    // plus 1, so 50 days. At 12 hours a day each day holds 43 200 s, giving 99 whole days plus 1,
    // so 100. The zero-disk case expects DiskZero although hours are also 0, which fixes the order
    // of the checks.
    const Case cases[] = {
        {"2 TB for one 4096 channel", {channel(4096)}, 2048, 24, 0, 50, 7, 1},
        {"12 hours a day doubles the days", {channel(4096)}, 2048, 12, 0, 100, 14, 3},
        {"no rows", {}, 2048, 24, CalcMsg::NoChannel, 0, 0, 0},
        {"none checked", {channel(4096, "-", false)}, 2048, 24, CalcMsg::NoChannelToCalculate, 0, 0, 0},
        {"zero disk comes before zero hours", {channel(4096)}, 0, 0, CalcMsg::DiskZero, 0, 0, 0},
        {"disk too large", {channel(4096)}, 67000001, 24, CalcMsg::DiskTooLarge, 0, 0, 0},
        {"zero hours", {channel(4096)}, 2048, 0, CalcMsg::HoursZero, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiskFormulas::RecordTime result =
            DiskFormulas::recordTimeForDiskSpace(c.rows, c.rows.size(), c.diskGb, c.hours);
        EXPECT_EQ(result.message.id, c.message);
        // Unlike the space test, ok is not compared with the message here; only the day, week and
        // month counts of ok results are checked.
        if (result.ok) {
            EXPECT_EQ(result.days, c.days);
            EXPECT_EQ(result.weeks, c.weeks);
            EXPECT_EQ(result.months, c.months);
        }
    }
}

// A 0 kbps total would divide by zero in the time direction; both directions then return neither
// ok nor a message, so the caller shows nothing.
TEST(DiskFormulas, ZeroTotalStopsSilently)
{
    const QList<ChannelRow> rows{channel(0)};
    const auto space = DiskFormulas::diskSpaceForRecordTime(rows, 1, 30, 24);
    const auto time = DiskFormulas::recordTimeForDiskSpace(rows, 1, 2048, 24);
    EXPECT_FALSE(space.ok || space.message.isSet());
    EXPECT_FALSE(time.ok || time.message.isSet());
}

TEST(DiskFormulas, TotalsTruncateOrStayInSinglePrecision)
{
    // Continuous "-" counts 100 %, "30%" counts 0.3; the space direction truncates after every row.
    EXPECT_DOUBLE_EQ(DiskFormulas::recordedShare(QStringLiteral("-")), 1.0);
    EXPECT_DOUBLE_EQ(DiskFormulas::recordedShare(QStringLiteral("30%")), 0.3);
    // Space direction keeps whole kbps after each row: two rows of 16 x 0.1 = 1.6 give 2, and
    // adding 4096 x 0.3 = 1228.8 gives 1230. The time direction sums in float with no truncation:
    // 1.6 + 1.6 + 1228.8 = 1232.0.
    const QList<ChannelRow> rows{channel(16, "10%"), channel(16, "10%"), channel(4096, "30%")};
    EXPECT_EQ(DiskFormulas::spaceDirectionTotalKbps(rows, 2), 2u);
    EXPECT_EQ(DiskFormulas::spaceDirectionTotalKbps(rows, 3), 1230u);
    EXPECT_FLOAT_EQ(DiskFormulas::timeDirectionTotalKbps(rows, 3), 1232.0f);
    // The row count passed limits the walk.
    EXPECT_EQ(DiskFormulas::spaceDirectionTotalKbps(rows, 0), 0u);
}

TEST(DiskFormulas, TerabytesShown)
{
    // The terabyte count steps up only once the gigabytes pass a whole multiple of 1024: 1024.6
    // still shows 1 and 2048.3 still shows 2, while 1025 and 2049 show 2 and 3. Anything up to
    // 1024, even 0.4, shows 1.
    const std::pair<double, qint64> cases[] = {{0.4, 1},  {1023, 1},   {1024.0, 1}, {1024.6, 1},
                                               {1025, 2}, {2047.9, 2}, {2048.3, 2}, {2049, 3}};
    for (const auto& [gb, tb] : cases)
        EXPECT_EQ(DiskFormulas::displayedTerabytes(gb), tb) << gb;
}

TEST(BitrateTables, IndexMaps)
{
    // Index 19, one past the last primary rate (16384 at 18), maps to -1, the value that the
    // CalculatorPlans tests pass for a rate left on its prompt. Indexes further out, or negative,
    // map to 0.
    const std::pair<int, int> primary[] = {{0, 16}, {6, 1024}, {18, 16384}, {19, -1}, {20, 0}, {-1, 0}};
    for (const auto& [index, kbps] : primary)
        EXPECT_EQ(Calculate::primaryRateOfIndex(index), kbps) << index;
    // The secondary table starts with 0 for no sub-stream, so its rates sit one index later than
    // their position among real rates. Index 10 maps to -1, and indexes outside give 0.
    const std::pair<int, int> secondary[] = {{0, 0},   {1, 16}, {6, 512}, {9, 2048},
                                             {10, -1}, {11, 0}, {-5, 0}};
    for (const auto& [index, kbps] : secondary)
        EXPECT_EQ(Calculate::secondaryRateOfIndex(index), kbps) << index;
    // The page lists carry a "kbps" suffix; the bare ladder holds the same numbers without it.
    EXPECT_EQ(BitrateTables::primaryRateTexts().first(), QStringLiteral("16kbps"));
    EXPECT_EQ(BitrateTables::secondaryRateTexts().last(), QStringLiteral("2048kbps"));
    EXPECT_EQ(BitrateTables::bareLadderTexts().last(), QStringLiteral("16384"));
}

TEST(BitrateTables, PrimaryPresets)
{
    struct Case
    {
        const char* size;
        int fps;
        int h265, h264;
    };
    // Presets depend on resolution text, codec and frame rate band. 720P changes at 60/61 and
    // 100/101 fps, and 1080P at 80/81. Above 120 fps, or for an unknown resolution text, both
    // codecs give 0.
    const Case cases[] = {
        {"D1(720*576)", 120, 1024, 2048},      {"720P(1280*720)", 60, 1024, 2048},
        {"720P(1280*720)", 61, 2048, 4096},    {"720P(1280*720)", 100, 2048, 5120},
        {"720P(1280*720)", 101, 3072, 6144},   {"1.3M(1280*960)", 30, 4096, 4096},
        {"1080P(1920*1080)", 31, 4096, 6144},  {"1080P(1920*1080)", 80, 4096, 8192},
        {"1080P(1920*1080)", 81, 5120, 10240}, {"1.3M(1280*960)", 120, 6144, 12288},
        {"2M(1600*1200)", 25, 4096, 4096},     {"4M(2592*1520)", 25, 4096, 6144},
        {"6M(3072*2048)", 25, 6144, 8192},     {"8M(3840*2160)", 25, 8192, 10240},
        {"12M(4000*3000)", 25, 5120, 10240},   {"1080P(1920*1080)", 121, 0, 0},
        {"720P(1280*720)", 121, 0, 0},         {"unknown", 25, 0, 0},
    };
    for (const Case& c : cases) {
        const QString size = QString::fromLatin1(c.size);
        EXPECT_EQ(BitrateTables::primaryBitratePreset(size, BitrateTables::codecH265, c.fps), c.h265)
            << c.size << c.fps;
        EXPECT_EQ(BitrateTables::primaryBitratePreset(size, BitrateTables::codecH264, c.fps), c.h264)
            << c.size << c.fps;
    }
}

TEST(RecorderCatalogue, ThirtySixModelsCarryingEveryPair)
{
    // These are the same eleven (channels, bandwidth) pairs that the CLI catalogue test expects.
    // Here the model names must also be distinct.
    const QSet<QPair<int, int>> pairs{{4, 20480},   {4, 40960},   {8, 40960},   {8, 81920},
                                      {9, 92160},   {16, 81920},  {16, 163840}, {32, 98304},
                                      {32, 327680}, {48, 327680}, {64, 327680}};
    QSet<QString> names;
    QSet<QPair<int, int>> used;
    for (const RecorderModel& model : recorderCatalogue()) {
        names << model.name;
        used << qMakePair(model.channels, model.bandwidthKbps);
        EXPECT_TRUE(pairs.contains({model.channels, model.bandwidthKbps})) << qPrintable(model.name);
    }
    EXPECT_EQ(recorderCatalogue().size(), 36);
    EXPECT_EQ(names.size(), 36);
    EXPECT_EQ(used, pairs);

    // Both outputs start at 7, so the test proves that an unknown name writes 0 into them rather
    // than leaving them untouched.
    int channels = 7, bandwidth = 7;
    Calculate::lookupRecorderModel(QStringLiteral("no such model"), channels, bandwidth);
    EXPECT_EQ(channels, 0);
    EXPECT_EQ(bandwidth, 0);
    Calculate::lookupRecorderModel(QStringLiteral("KX-N1608"), channels, bandwidth);
    EXPECT_EQ(channels, 16);
    EXPECT_EQ(bandwidth, 163840);
}

TEST(Calculate, SupportedCameraCount)
{
    struct Case
    {
        const char* name;
        QList<IPCCalculateTableData> rows;
        int primary, secondary;
        int cameras, channels;
    };
    // Per recorder, the count is the lesser of its channels and bandwidth / camera rate, times the
    // recorder count. 40960 / 4096 = 10 against 8 channels gives 8 x 3 = 24, and 40960 / 10240 = 4
    // gives 12. 81920 / 4608 = 17 against 16 channels gives 32. If any group is too small for one
    // camera, the result is negative, and the expected -2 matches that group's row number 2. If
    // any model is unknown, both the camera and channel totals are 0.
    const Case cases[] = {
        {"8 ch / 40960 x3 at 4096", {{1, "KX-N0801", 3}}, 4096, 0, 24, 24},
        {"8 ch / 40960 x3 at 8192+2048", {{1, "KX-N0801", 3}}, 8192, 2048, 12, 24},
        {"16 ch / 81920 x2 at 4096+512", {{1, "KX-N1601", 2}}, 4096, 512, 32, 32},
        {"4 ch / 20480 x3 at 16384+2048", {{1, "KX-N0401", 3}}, 16384, 2048, 3, 12},
        {"groups add up", {{1, "KX-N0801", 3}, {2, "KX-N1601", 2}}, 4096, 0, 24 + 32, 24 + 32},
        {"second group too small", {{1, "KX-N1608", 1}, {2, "KX-N0401", 1}}, 16384, 8192, -2, 20},
        {"unknown model", {{1, "KX-N0801", 3}, {2, "nope", 1}}, 4096, 0, 0, 0},
        {"no rate", {{1, "KX-N0801", 3}}, 0, 0, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calculate calculate;
        EXPECT_EQ(calculate.supportedCameraCount(c.rows, c.primary, c.secondary), c.cameras);
        EXPECT_EQ(calculate.totalChannelCount(c.rows), c.channels);
    }
}

TEST(Calculate, GreedyFirstFitPacking)
{
    struct Case
    {
        const char* name;
        int channels, bandwidth;
        QList<TableData> cameras;
        int recorders;
        PackingResult packing;
    };
    // First fit in row order. 40960 / 2560 = 16 fits in the 16 channels, so 18 cameras need 16 +
    // 2. At 10240 each, only 4 fit, so 5 cameras need 4 + 1. On 4 ch / 20480, two 8192 cameras
    // leave 4096 kbps and 2 channels, which two 1024 cameras of row 2 then fill. Packing entries
    // are (row number, count) per recorder.
    const Case cases[] = {
        {"18 cameras of 2560 on 16 ch / 40960", 16, 40960, {{1, 2048, 512, 18}}, 2, {{{1, 16}}, {{1, 2}}}},
        {"bandwidth limits before channels", 16, 40960, {{1, 8192, 2048, 5}}, 2, {{{1, 4}}, {{1, 1}}}},
        {"later rows fill the space earlier rows leave",
         4,
         20480,
         {{1, 8192, 0, 3}, {2, 1024, 0, 3}},
         2,
         {{{1, 2}, {2, 2}}, {{1, 1}, {2, 1}}}},
        {"rows without cameras are skipped", 8, 81920, {{1, 4096, 0, 0}, {2, 4096, 0, 2}}, 1, {{{2, 2}}}},
        {"no cameras, no recorder", 8, 81920, {{1, 4096, 0, 0}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calculate calculate(c.channels, c.bandwidth);
        int total = 0;
        for (const TableData& row : c.cameras)
            total += row.count;
        // -1 from firstOversizedCamera means that no single camera exceeds one recorder's
        // bandwidth, the precondition for packing to finish.
        EXPECT_EQ(calculate.firstOversizedCamera(c.cameras), -1);
        EXPECT_EQ(calculate.requiredRecorderCount(c.cameras, total), c.recorders);
        EXPECT_EQ(calculate.packingResult(), c.packing);
    }
}

TEST(Calculate, PackingRefusesRequestsThatCouldNotEnd)
{
    struct Case
    {
        const char* name;
        int channels, bandwidth;
        QList<TableData> cameras;
        int total;
    };
    // Each case would leave packing unable to end or inconsistent. Zero or negative rates, a
    // camera above the bandwidth (40960 + 16 > 40960), no channels, a total over 100000, and a
    // total that differs from the listed counts all return -1 and leave no packing.
    const Case cases[] = {
        {"empty list", 16, 40960, {}, 0},
        {"both rates 0", 16, 40960, {{1, 0, 0, 3}}, 3},
        {"negative rates", 16, 40960, {{1, -2048, 0, 3}}, 3},
        {"rate above bandwidth", 16, 40960, {{1, 40960, 16, 3}}, 3},
        {"no channel", 0, 40960, {{1, 2048, 0, 3}}, 3},
        {"total above the limit", 16, 40960, {{1, 16, 0, 100001}}, 100001},
        {"total above the cameras listed", 16, 40960, {{1, 2048, 0, 3}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calculate calculate(c.channels, c.bandwidth);
        EXPECT_EQ(calculate.requiredRecorderCount(c.cameras, c.total), -1);
        EXPECT_TRUE(calculate.packingResult().isEmpty());
    }
    // A default-built Calculate has no channel or bandwidth limits, so it refuses even a single 16
    // kbps camera.
    Calculate withoutLimits;
    EXPECT_EQ(withoutLimits.requiredRecorderCount({{1, 16, 0, 1}}, 1), -1);
    Calculate oversized(16, 40960);
    // The result is the zero-based list index of the first oversized camera: 2048 fits, 40960 + 16
    // exceeds 40960 at index 1, and the later oversized entry is not reached.
    EXPECT_EQ(oversized.firstOversizedCamera({{1, 2048, 0, 1}, {2, 40960, 16, 1}, {3, 40960, 17, 1}}), 1);
}

TEST(CalculatorPlans, CameraCapacityMessages)
{
    // One checked row, numbered 3, holding two KX-N0401 recorders, which have 4 channels and 20480
    // kbps.
    const QList<IPCCalculateTableData> one{{3, "KX-N0401", 2}};
    struct Case
    {
        const char* name;
        int rowCount;
        QList<IPCCalculateTableData> rows;
        int primary, secondary;
        int message;
        QString argument;
        int cameras;
    };
    // The row count stands for rows on the page, and the list holds the checked ones. With 0 rows
    // the message is NoRecorderRow, and with rows but an empty list it is NoRecorderRowChosen.
    // 20000 + 480001 recorders is too many. A rate of 16384 + 8192 = 24576 exceeds 20480 and names
    // row 3. A -1 on one rate counts as none: 4096 gives 5 by bandwidth, capped at 4 channels,
    // times 2 = 8.
    const Case cases[] = {
        {"no rows", 0, {}, 4096, 0, CalcMsg::NoRecorderRow, {}, 0},
        {"none checked", 2, {}, 4096, 0, CalcMsg::NoRecorderRowChosen, {}, 0},
        {"both rates on the prompt", 1, one, -1, -1, CalcMsg::NoCameraRate, {}, 0},
        {"too many recorders",
         2,
         {{1, "KX-N0401", 20000}, {2, "KX-N0401", 480001}},
         4096,
         0,
         CalcMsg::TooManyRecorders,
         {},
         0},
        {"recorder too small names its row", 1, one, 16384, 8192, CalcMsg::RecorderBandwidthTooSmall, "3", 0},
        {"secondary on its prompt counts as none", 1, one, 4096, -1, 0, {}, 8},
        {"primary on its prompt counts as none", 1, one, -1, 2048, 0, {}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = CalculatorPlans::cameraCapacity(c.rowCount, c.rows, c.primary, c.secondary);
        EXPECT_EQ(result.message.id, c.message);
        EXPECT_EQ(result.message.argument, c.argument);
        EXPECT_EQ(result.cameras, c.cameras);
    }
    // The argument is put into the message text, so row 3 reads as "The NVR 3 ...".
    EXPECT_EQ(CalcMessage(CalcMsg::RecorderBandwidthTooSmall, QStringLiteral("3")).text(),
              QStringLiteral("The NVR 3 Maximum Bitrate is 20M"));
}

TEST(CalculatorPlans, RecorderCountMessages)
{
    struct Case
    {
        const char* name;
        int rowCount;
        QList<TableData> rows;
        const char* model;
        int message;
        QString argument;
        int recorders;
    };
    const char* model = "KX-N1601";
    // A checked row whose rates are both 0 refuses the whole request even when another row is
    // valid, and -1 for both rates counts as 0. An unknown model names the row number 4, not its
    // list index 0. 20000 + 80001 cameras is too many. 36 cameras of 2560 kbps on 16 channels pack
    // as 16, 16 and 4, so 3 recorders.
    const Case cases[] = {
        {"no rows", 0, {}, model, CalcMsg::NoCameraRow, {}, 0},
        {"none checked", 3, {}, model, CalcMsg::NoCameraRowChosen, {}, 0},
        {"no cameras in the checked rows", 1, {{1, 4096, 0, 0}}, model, CalcMsg::CameraListEmpty, {}, 0},
        {"both rates 0", 2, {{1, 4096, 0, 1}, {2, 0, 0, 1}}, model, CalcMsg::CameraRatesZero, {}, 0},
        {"both rates on the prompt", 1, {{1, -1, -1, 1}}, model, CalcMsg::CameraRatesZero, {}, 0},
        {"oversized names the row ID", 2, {{4, 4096, 0, 1}}, "unknown", CalcMsg::CameraRateTooHigh, "4", 0},
        {"too many cameras",
         2,
         {{1, 16, 0, 20000}, {2, 16, 0, 80001}},
         model,
         CalcMsg::TooManyCameras,
         {},
         0},
        {"36 cameras on 16 channels", 1, {{1, 2048, 512, 36}}, model, 0, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = CalculatorPlans::recorderCount(c.rowCount, c.rows, QString::fromLatin1(c.model));
        EXPECT_EQ(result.message.id, c.message);
        EXPECT_EQ(result.message.argument, c.argument);
        EXPECT_EQ(result.recorders, c.recorders);
    }
}

TEST(CalcArguments, ParsesWhatThePagesOffer)
{
    QString error;
    // Without ":event" a disk channel is continuous, with the event text "-", as on the page.
    const auto continuous = CalcArguments::parseDiskChannel(QStringLiteral("4096"), error);
    ASSERT_TRUE(continuous);
    EXPECT_EQ(continuous->eventText, QStringLiteral("-"));
    const auto event = CalcArguments::parseDiskChannel(QStringLiteral("2048:30%"), error);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventText, QStringLiteral("30%"));
    // Camera groups read "primary+secondary:count", and the row number comes from the caller, not
    // from the text.
    const auto camera = CalcArguments::parseCameraGroup(QStringLiteral("2048+512:18"), 4, error);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->rowNumber, 4);
    EXPECT_EQ(camera->primaryKbps + camera->secondaryKbps + camera->count, 2048 + 512 + 18);
    const auto recorder = CalcArguments::parseRecorderGroup(QStringLiteral("KX-N0801:3"), 1, error);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->count, 3);

    // Refused disk texts: empty, a rate of 4000, event shares of 35, 0 %, 110 and an empty share,
    // and a negative rate.
    const char* refusedDisk[] = {"", "4000", "4096:35", "4096:0%", "4096:110", "-4096", "4096:"};
    for (const char* text : refusedDisk)
        EXPECT_FALSE(CalcArguments::parseDiskChannel(QString::fromLatin1(text), error)) << text;
    // Refused camera texts: a missing secondary rate, a secondary rate of 500, a missing count, a
    // count of 20001 or -1, and empty rates.
    const char* refusedCamera[] = {"2048:3",         "2048+500:3",  "2048+512",
                                   "2048+512:20001", "2048+512:-1", "+:1"};
    for (const char* text : refusedCamera)
        EXPECT_FALSE(CalcArguments::parseCameraGroup(QString::fromLatin1(text), 1, error)) << text;
    EXPECT_FALSE(CalcArguments::parseRecorderGroup(QStringLiteral("KX-N9999:3"), 1, error));
    // A digit string too long for qint64 saturates at its maximum rather than wrapping.
    EXPECT_EQ(CalcArguments::parseDigits(QStringLiteral("99999999999999999999999")),
              std::numeric_limits<qint64>::max());
}
