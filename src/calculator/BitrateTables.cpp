/*
 * Holds the fixed lists behind the calculator combo boxes and turns selections into numbers.
 * Function-local statics build each list once, on first use. The text lists are derived from the
 * integer ladders, so index i of a text list matches ladder entry i. A preset comes from a size's
 * fixed pair or, for rate-dependent sizes, from the first band whose limit reaches the frame rate.
 */
#include "calculator/BitrateTables.h"

namespace BitrateTables {

const QVector<int>& primaryLadder()
{
    static const QVector<int> ladder{16,   32,   64,   128,  256,  512,   1024,  1536,  2048, 3072,
                                     4096, 5120, 6144, 7168, 8192, 10240, 12288, 14336, 16384};
    return ladder;
}

const QVector<int>& secondaryLadder()
{
    static const QVector<int> ladder{0, 16, 32, 64, 128, 256, 512, 1024, 1536, 2048};
    return ladder;
}

namespace {
QStringList ladderTexts(const QVector<int>& ladder, const QString& unit)
{
    QStringList texts;
    // Each entry is the number followed by the unit: 16 with "kbps" gives "16kbps", and with an
    // empty unit just "16".
    for (int kbps : ladder)
        texts << QString::number(kbps) + unit;
    return texts;
}

int ladderValue(const QVector<int>& ladder, int index, int promptIndex)
{
    // Primary examples: index 3 gives 128, index 19 gives rateNotChosen, and 20 or -1 give 0. In
    // the secondary ladder, index 0 is a real 0 kbps, kept apart from the prompt's -1.
    if (index >= 0 && index < ladder.size())
        return ladder[index];
    return index == promptIndex ? rateNotChosen : 0;
}
} // namespace

QStringList bareLadderTexts()
{
    return ladderTexts(primaryLadder(), QString());
}

QStringList primaryRateTexts()
{
    return ladderTexts(primaryLadder(), QStringLiteral("kbps"));
}

QStringList secondaryRateTexts()
{
    return ladderTexts(secondaryLadder(), QStringLiteral("kbps"));
}

int primaryRateOfIndex(int index)
{
    return ladderValue(primaryLadder(), index, primaryPromptIndex);
}

int secondaryRateOfIndex(int index)
{
    return ladderValue(secondaryLadder(), index, secondaryPromptIndex);
}

const QStringList& primaryFrameSizes()
{
    static const QStringList sizes{
        QStringLiteral("D1(720*576)"),   QStringLiteral("720P(1280*720)"),   QStringLiteral("1.3M(1280*960)"),
        QStringLiteral("2M(1600*1200)"), QStringLiteral("1080P(1920*1080)"), QStringLiteral("3M(2048*1536)"),
        QStringLiteral("3M(2304*1296)"), QStringLiteral("4M(2592*1520)"),    QStringLiteral("5M(2560*1920)"),
        QStringLiteral("5M(2592*1944)"), QStringLiteral("6M(3072*2048)"),    QStringLiteral("8M(3840*2160)"),
        QStringLiteral("12M(4000*3000)")};
    return sizes;
}

const QStringList& secondaryFrameSizes()
{
    static const QStringList sizes{QStringLiteral("320*176"), QStringLiteral("320*192"),
                                   QStringLiteral("320*240"), QStringLiteral("352*288"),
                                   QStringLiteral("640*360"), QStringLiteral("640*480"),
                                   QStringLiteral("704*576")};
    return sizes;
}

const QStringList& videoCodecs()
{
    static const QStringList codecs{QStringLiteral("H.264"), QStringLiteral("H.265")};
    return codecs;
}

QStringList frameRateTexts()
{
    QStringList texts;
    // This yields 120 entries, so entry i is the text of frame rate i + 1.
    for (int rate = minFrameRate; rate <= maxFrameRate; ++rate)
        texts << QString::number(rate);
    return texts;
}

namespace {
struct Preset
{
    int h265;
    int h264;
};

// Sizes whose preset depends on the frame rate: one preset per band, bands ending at the given rate.
struct RateBand
{
    int upToFrameRate;
    Preset preset;
};

bool presetForRate(const QVector<RateBand>& bands, int frameRate, Preset& preset)
{
    for (const RateBand& band : bands) {
        // Bands rise in limit and the first that reaches the rate wins. For example, 720P at 70
        // fps skips the 60 band and takes 2048 for H.265 and 4096 for H.264. A rate of 0 or below
        // lands in the first band.
        if (frameRate <= band.upToFrameRate) {
            preset = band.preset;
            return true;
        }
    }
    return false;
}

bool presetFor(const QString& size, int frameRate, Preset& preset)
{
    static const QVector<RateBand> hd720{
        {60, {1024, 2048}}, {80, {2048, 4096}}, {100, {2048, 5120}}, {120, {3072, 6144}}};
    static const QVector<RateBand> fullHd{{30, {4096, 4096}},
                                          {60, {4096, 6144}},
                                          {80, {4096, 8192}},
                                          {100, {5120, 10240}},
                                          {120, {6144, 12288}}};
    // The size text must match its primaryFrameSizes entry exactly, brackets included.
    if (size == QLatin1String("720P(1280*720)"))
        return presetForRate(hd720, frameRate, preset);
    // 1.3M shares the 1080P bands.
    if (size == QLatin1String("1.3M(1280*960)") || size == QLatin1String("1080P(1920*1080)"))
        return presetForRate(fullHd, frameRate, preset);

    struct Fixed
    {
        const char* size;
        Preset preset;
    };
    static const Fixed fixed[] = {{"D1(720*576)", {1024, 2048}},    {"2M(1600*1200)", {4096, 4096}},
                                  {"3M(2048*1536)", {4096, 6144}},  {"3M(2304*1296)", {4096, 6144}},
                                  {"4M(2592*1520)", {4096, 6144}},  {"5M(2560*1920)", {6144, 8192}},
                                  {"5M(2592*1944)", {6144, 8192}},  {"6M(3072*2048)", {6144, 8192}},
                                  {"8M(3840*2160)", {8192, 10240}}, {"12M(4000*3000)", {5120, 10240}}};
    // These sizes ignore the frame rate.
    for (const Fixed& entry : fixed) {
        if (size == QLatin1String(entry.size)) {
            preset = entry.preset;
            return true;
        }
    }
    return false;
}
} // namespace

int primaryBitratePreset(const QString& frameSize, int codec, int frameRate)
{
    Preset preset{};
    if (!presetFor(frameSize, frameRate, preset))
        return 0;
    // Any codec other than codecH265 takes the H.264 value. 1080P at 25 fps gives 4096 either way,
    // while at 121 fps no band matches and the result is 0.
    return codec == codecH265 ? preset.h265 : preset.h264;
}

} // namespace BitrateTables
