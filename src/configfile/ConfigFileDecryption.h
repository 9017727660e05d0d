#pragma once

#include "configfile/DecryptResult.h"
#include "configfile/DecryptSettings.h"

#include <QByteArray>
#include <QString>

// The kinds of encrypted files that devices export, in the order the user picks them.
enum class ConfigFileType
{
    IpcConfig = 0,
    IpcDiagnose = 1,
    NvrConfig = 2,
    NvrDiagnose = 3
};
constexpr int kConfigFileTypeCount = 4;

// Only camera configuration files are protected by a password of the user's; the others use the
// pass phrases of the settings.
bool typeNeedsPassword(ConfigFileType type);

// Decrypts path as the given type; password is used only where typeNeedsPassword().
// Text files go to "Decryption_<name>.txt" beside the input, NVR archives to the "mnt" folder.
DecryptResult decryptConfigFile(ConfigFileType type, const QString& path, const QByteArray& password,
                                const DecryptSettings& settings);
