/*
 * Pure start-up decisions: whether the process runs as the restart prompt, which main-window flags
 * the command line, compile mode and feature level switch on, and which scale factor suits the
 * screen.
 */
#include "app/StartupRules.h"

#include <algorithm>
#include <cstring>

bool isReopenMode(int argc, const char* const* argv)
{
    return argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], "Reopen") == 0;
}

FeatureFlags featureFlags(const QStringList& argumentsAfterProgram, int compileMode, int featureLevel)
{
    const QString joined = argumentsAfterProgram.join(QString());
    FeatureFlags flags;
    flags.zvlog = joined.contains(QLatin1String("zvlog"), Qt::CaseInsensitive);
    flags.levelAbove0 = featureLevel > 0;
    flags.levelAbove1 = featureLevel > 1;
    flags.zvcfg = joined.contains(QLatin1String("zvcfg"), Qt::CaseInsensitive) || compileMode == 2;
    return flags;
}

QByteArray chooseScaleFactor(double logicalDpi, int screenWidth, int screenHeight)
{
    // For example, 144 dpi gives a ratio of 1.5. A 1920 x 1080 screen then fits at 1.0, below 1.5,
    // so the result is "0.5". A 2880 x 1620 screen fits at 1.5 and keeps "1.0".
    const double ratio = logicalDpi / 96.0;
    if (ratio >= 1.5) {
        const double fit = std::min(screenWidth * 1.0 / 1920, screenHeight * 1.0 / 1080);
        if (fit < 1.5)
            return QByteArrayLiteral("0.5");
    }
    return QByteArrayLiteral("1.0");
}
