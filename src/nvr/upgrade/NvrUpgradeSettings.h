#pragma once

#include "nvr/upgrade/NvrRecoveryUpload.h"

#include <QString>

class ZvspAdapterTable;

// Settings of the recorder upgrade batches in "config.cfg".
namespace NvrUpgradeSettings {

constexpr int kDefaultMaxCount = 15;

QString configPath();
// Where the chooser starts: "Kestrix Tools Files/NVR Firmwares", made when missing.
QString firmwareFolder();
// "NvrUpgrade/MAXCOUNT": at most this many recorders at once; a missing or non-positive value becomes
// 15 and is written back.
int maxCount(const QString& configPath);
// "NvrRecovery/CONNECTMS", "ANSWERMS", "INACTIVITYMS": the recovery upload's time limits; missing or
// non-positive values keep the built-in ones.
NvrRecoveryTimeouts recoveryTimeouts(const QString& configPath);
// Everything the recovery upload needs from this computer: the MACs of its adapters (in table order),
// the control protocol's device text and the time limits.
NvrRecoveryContext recoveryContext(const QString& configPath, const ZvspAdapterTable& adapters);

} // namespace NvrUpgradeSettings
