/*
 * Holds the fixed tables and small conversions behind the video page's editing rules. These are a
 * frame-size table of default bit rates for H.264 and H.265, the model-dependent I-frame limit and
 * its clamp, the mapping between profile list indexes and camera profile numbers, and parsing of
 * frame-size list entries. Nothing here keeps state and the tables are constants, so the functions
 * can be called in any order.
 */
#include "VideoStreamRules.h"

#include "base/Language.h"

#include <QStringList>
#include <algorithm>

namespace VideoStreamRules {

namespace {

struct SizeBitrate
{
    int width;
    int height;
    int h264;
    int h265;
};

// Matched only on exact width and height; there is no nearest-size fallback.
constexpr SizeBitrate kSizeBitrates[] = {
    {3840, 2160, 10240, 8192}, {3072, 2048, 8192, 6144}, {2592, 1944, 8192, 6144}, {3440, 1936, 8192, 6144},
    {3200, 1800, 8192, 6144},  {2880, 1620, 8192, 6144}, {2592, 1520, 6144, 4096}, {2048, 1536, 6144, 4096},
    {2560, 1440, 6144, 4096},  {1920, 1080, 4096, 4096}, {1280, 960, 4096, 2048},  {1280, 720, 2048, 1024},
    {704, 576, 2048, 1024},
};

constexpr int kProfileNumbers[] = {66, 77, 100};

} // namespace

const QVector<int>& bitrateEntries()
{
    static const QVector<int> entries{64,   128,  256,  512,  768,  1024,  1536,  2048,  3072,
                                      4096, 5120, 6144, 7168, 8192, 10240, 12288, 14336, 16384};
    return entries;
}

// Example: 2560*1440 gives 6144 for H.264 and 4096 for H.265. The codec test is exact, so "h264"
// returns 0.
int defaultBitrate(int width, int height, const QString& codec)
{
    const bool h264 = codec == QLatin1String("H.264");
    const bool h265 = codec == QLatin1String("H.265");
    if (!h264 && !h265)
        return 0;
    for (const SizeBitrate& entry : kSizeBitrates) {
        if (entry.width == width && entry.height == height)
            return h264 ? entry.h264 : entry.h265;
    }
    return 0;
}

int iFrameLimit(const QString& model)
{
    // 'T' is tested before 'Q', so a model name containing both gets 180. The test is
    // case-sensitive.
    if (model.contains(QLatin1Char('T')))
        return 180;
    if (model.contains(QLatin1Char('Q')))
        return 240;
    return 120;
}

IFrameCheck checkIFrame(int value, const QString& model)
{
    IFrameCheck check;
    const int limit = iFrameLimit(model);
    // Example with limit 120: 0 becomes 1, 150 becomes 120, and 60 stays with corrected false. The
    // message is filled in even when nothing was corrected.
    check.value = qBound(1, value, limit);
    check.corrected = check.value != value;
    // The message follows the limit, not the value. A limit of 120 uses id 81048, and 240 and 180
    // both carry id 81055, with 180 swapping in its own untranslated text.
    if (limit == 120) {
        check.messageId = 81048;
        check.message = langText(81048, QStringLiteral("I-frame Interval should range from 1 to 120 !"));
    } else {
        check.messageId = 81055;
        check.message = langText(81055, QStringLiteral("I-frame Interval should range from 1 to 240!"));
        if (limit == 180)
            check.message = QStringLiteral("I-frame Interval should range from 1 to 180!");
    }
    return check;
}

// Any number other than 100 or 77 maps to index 0, the first entry.
int profileIndex(int profileNumber)
{
    if (profileNumber == 100)
        return 2;
    return profileNumber == 77 ? 1 : 0;
}

int profileNumber(int index)
{
    // Out-of-range indexes are clamped, so -1 gives the first number and 5 the last.
    return kProfileNumbers[qBound(0, index, 2)];
}

QString profileName(int profileNumber)
{
    static const int kIds[] = {60031, 60032, 60033};
    static const char* const kNames[] = {"Base", "Main", "High"};
    const int index = profileIndex(profileNumber);
    return langText(kIds[index], QLatin1String(kNames[index]));
}

int frameRateIndex(int maxFrameRate, int listLength, int current)
{
    // Example: a size allowing 30 fps with 25 entries selects index 24. With an empty list or a
    // zero maximum the index is -1, and current is kept.
    const int index = qMin(maxFrameRate, listLength) - 1;
    return index < 0 ? current : index;
}

bool parseFrameSize(const QString& entry, int& width, int& height)
{
    QString size = entry.trimmed();
    // For "1080P(1920*1080)" the text between the last "(" and the closing ")" is kept, here
    // "1920*1080". A ")" with no "(" is refused.
    if (size.endsWith(QLatin1Char(')'))) {
        const int open = size.lastIndexOf(QLatin1Char('('));
        if (open < 0)
            return false;
        size = size.mid(open + 1, size.size() - open - 2);
    }
    const QStringList parts = size.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return false;
    // Each side must be one to five ASCII digits and above zero, so toInt cannot overflow; "0*360"
    // and "640*360*1" are refused. Width is parsed first, so when height fails, width already
    // holds its value.
    const auto number = [](const QString& text, int& value) {
        const bool digits =
            !text.isEmpty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
        value = digits ? text.toInt() : 0;
        return value > 0;
    };
    return number(parts.at(0), width) && number(parts.at(1), height);
}

} // namespace VideoStreamRules
