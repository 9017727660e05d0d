#pragma once

#include <QByteArray>
#include <QStringList>

// Pure decisions of the start-up sequence, kept apart from the widgets so they can be tested directly.

// The five constructor flags of the main window, in constructor order.
struct FeatureFlags
{
    bool zvlog = false;       // "zvlog" on the command line
    bool levelAbove0 = false; // feature level > 0
    bool levelAbove1 = false; // feature level > 1
    bool zvcfg = false;       // "zvcfg" on the command line, or compile mode 2
    bool always = true;
};

// True when the first argument is exactly "Reopen" (case-sensitive): the restart prompt mode.
bool isReopenMode(int argc, const char* const* argv);

// Arguments from argv[1] on are joined without separators and searched case-insensitively,
// so a word also counts inside a longer argument.
FeatureFlags featureFlags(const QStringList& argumentsAfterProgram, int compileMode, int featureLevel);

// "0.5" for a high-DPI screen (>= 150 %) that is too small to show the 1920 x 1080 design at 1.5x, else
// "1.0".
QByteArray chooseScaleFactor(double logicalDpi, int screenWidth, int screenHeight);
