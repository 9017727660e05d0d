#pragma once

#include <QString>

// Settings of the recorder control protocol, from "config.cfg".
namespace NvrControlSettings {

// The device-related text of the authentication field: "NvrControl"/"DEVICETEXT", at most 127
// characters; the built-in text when the key is missing, empty or too long.
QString deviceText();
QString deviceTextFrom(const QString& configPath);

} // namespace NvrControlSettings
