/*
 * Builds the decryption settings by laying values from the "Decryption" section of an INI file
 * over the struct's built-in defaults. load() aims loadFrom() at "config.cfg" in the program's
 * folder. Each key is read through readBytes, and the IV and round count get a further check. A
 * rejected value is logged and the default kept.
 */
#include "configfile/DecryptSettings.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"

#include <QDebug>

namespace {

const QString kSection = QStringLiteral("Decryption");

QByteArray readBytes(const QString& path, const QString& key, const QByteArray& fallback)
{
    const QString value = IniFile::readString(path, kSection, key);
    // An empty read keeps the fallback, so no key can be set to an empty value.
    return value.isEmpty() ? fallback : value.toUtf8();
}

} // namespace

DecryptSettings DecryptSettings::load()
{
    return loadFrom(AppPaths::filePath(QStringLiteral("config.cfg")));
}

DecryptSettings DecryptSettings::loadFrom(const QString& iniPath)
{
    DecryptSettings settings;
    settings.salt = readBytes(iniPath, QStringLiteral("Salt"), settings.salt);
    settings.nvrArchivePassPhrase =
        readBytes(iniPath, QStringLiteral("NvrArchivePassPhrase"), settings.nvrArchivePassPhrase);
    settings.diagnosePassPhrase =
        readBytes(iniPath, QStringLiteral("DiagnosePassPhrase"), settings.diagnosePassPhrase);

    const QByteArray iv = readBytes(iniPath, QStringLiteral("FallbackIV"), settings.fallbackIv);
    // The length is counted in UTF-8 bytes and must equal the default's 16. A 15-character value,
    // or one with a non-ASCII character, is refused.
    if (iv.size() == settings.fallbackIv.size())
        settings.fallbackIv = iv;
    else
        qDebug() << "Decryption/FallbackIV must be 16 bytes; the built-in value stays in use";

    const int iterations =
        IniFile::readInt(iniPath, kSection, QStringLiteral("KeyIterations"), settings.keyIterations);
    // The accepted range is 1 to 100,000,000. Zero or a negative count keeps the default.
    if (iterations >= 1 && iterations <= 100000000)
        settings.keyIterations = iterations;
    else
        qDebug() << "Decryption/KeyIterations out of range; the built-in value stays in use";
    return settings;
}
