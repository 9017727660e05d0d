/*
 * Reads and writes the activation settings: the batch sizes and the cipher vector from config.cfg,
 * the dialog's three choices from setting.cfg, and the names under which activation passwords are
 * kept. Both paths are taken from the program's writable folder on each call. loadFrom gets its
 * batch sizes through readBatchSize, which can write defaults back, so loading may change the
 * config file. save writes only when IniFile allows the settings file to be rewritten.
 */
#include "ipc/ActivationSettings.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "discovery/codec/ActivationCrypto.h"
#include "ipc/BatchSizeSetting.h"

#include <QDebug>
#include <QSettings>

namespace {

QString configPath()
{
    return AppPaths::filePath(QStringLiteral("config.cfg"));
}

QString settingPath()
{
    return AppPaths::filePath(QStringLiteral("setting.cfg"));
}

} // namespace

ActivationSettings ActivationSettings::load()
{
    return loadFrom(configPath());
}

ActivationSettings ActivationSettings::loadFrom(const QString& path)
{
    ActivationSettings settings;
    const QString section = QStringLiteral("IpcActivate");
    settings.maxCount = readBatchSize(path, section, kDefaultMaxCount);
    settings.questionsMaxCount = readBatchSize(path, QStringLiteral("IpcSetSQA"), kDefaultMaxCount);
    // The built-in vector is the starting value. An IV entry replaces it only when it is exactly
    // kIvSize bytes as UTF-8; any other non-empty value is logged and ignored.
    settings.iv = ActivationCrypto::defaultIv();
    const QByteArray iv = IniFile::readString(path, section, QStringLiteral("IV")).toUtf8();
    if (iv.size() == ActivationCrypto::kIvSize)
        settings.iv = iv;
    else if (!iv.isEmpty())
        qDebug() << "IpcActivate/IV must be 16 bytes; the built-in value stays in use";
    return settings;
}

ActivationOptions ActivationOptions::load()
{
    QSettings settings(settingPath(), QSettings::IniFormat);
    ActivationOptions options;
    // Only a stored 1 counts as true; a missing key reads as 0 and gives false.
    options.savePassword = settings.value(QStringLiteral("ACTIVATION/SAVEPASSWORD"), 0).toInt() == 1;
    options.passwordShown = settings.value(QStringLiteral("ACTIVATION/PASSWORDMODE"), 0).toInt() == 1;
    options.confirmPasswordShown =
        settings.value(QStringLiteral("ACTIVATION/CONFIRMPASSWORDMODE"), 0).toInt() == 1;
    return options;
}

void ActivationOptions::save() const
{
    // When the file may not be rewritten, the call returns without writing any of the three
    // values.
    if (!IniFile::mayRewrite(settingPath()))
        return;
    QSettings settings(settingPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("ACTIVATION/SAVEPASSWORD"), savePassword ? 1 : 0);
    settings.setValue(QStringLiteral("ACTIVATION/PASSWORDMODE"), passwordShown ? 1 : 0);
    settings.setValue(QStringLiteral("ACTIVATION/CONFIRMPASSWORDMODE"), confirmPasswordShown ? 1 : 0);
}

namespace ActivationSecrets {

QString rememberedKey()
{
    return QStringLiteral("ACTIVATION/PASSWORD");
}

QString presetKey()
{
    return QStringLiteral("ActivatePassword/PASSWORD");
}

QString presetFromConfig(const QString& path)
{
    return IniFile::readString(path, QStringLiteral("ActivatePassword"), QStringLiteral("PASSWORD"));
}

void blankPresetInConfig(const QString& path)
{
    // Writes an empty value under the key rather than removing it, so presetFromConfig then
    // returns an empty string.
    IniFile::writeString(path, QStringLiteral("ActivatePassword"), QStringLiteral("PASSWORD"), QString());
}

} // namespace ActivationSecrets
