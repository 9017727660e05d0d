/*
 * Reads the device text from config.cfg through AppPaths and IniFile, falling back to the built-in
 * NvrRaw text.
 */
#include "nvr/NvrControlSettings.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "nvr/raw/NvrRawCodec.h"

#include <QDebug>

namespace NvrControlSettings {

QString deviceText()
{
    return deviceTextFrom(AppPaths::filePath(QStringLiteral("config.cfg")));
}

QString deviceTextFrom(const QString& configPath)
{
    const QString text =
        IniFile::readString(configPath, QStringLiteral("NvrControl"), QStringLiteral("DEVICETEXT"));
    if (text.isEmpty())
        return QString::fromLatin1(NvrRaw::kDefaultDeviceText);
    // The limit applies to UTF-8 bytes, so text with multi-byte characters reaches it with fewer
    // characters.
    if (text.toUtf8().size() > NvrRaw::kMaxDeviceTextChars) {
        qDebug() << "NvrControl/DEVICETEXT is longer than 127 characters; the built-in text stays in use";
        return QString::fromLatin1(NvrRaw::kDefaultDeviceText);
    }
    return text;
}

} // namespace NvrControlSettings
