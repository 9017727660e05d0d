#pragma once

#include <QString>

// The log texts and summary of the recorder upgrade and configuration-upload batches.
namespace NvrUpgradeTexts {

// "[address] [mac] " and the result's text; a successful upgrade adds "reset..." when the recorder
// restores its factory settings, else "reboot...".
QString resultText(int operation, int result, const QString& address, const QString& mac,
                   bool restoreAfterUpgrade);
QString startText(int operation, const QString& address, const QString& mac);
QString summaryTitle(int operation);
QString summaryText(int total, int success, int fail);

} // namespace NvrUpgradeTexts
