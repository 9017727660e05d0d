/*
 * Reads the upgrade page's settings from the config file with defaults for absent keys, and writes
 * the two reset keep options back. Each switch is true only when its stored integer is exactly 1.
 */
#include "ipc/UpgradeSettings.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "ipc/BatchSizeSetting.h"

namespace {

const QString kResetKeep = QStringLiteral("ResetKeep");

} // namespace

QString UpgradeSettings::configPath()
{
    return AppPaths::filePath(QStringLiteral("config.cfg"));
}

UpgradeSettings UpgradeSettings::load()
{
    return loadFrom(configPath());
}

UpgradeSettings UpgradeSettings::loadFrom(const QString& path)
{
    UpgradeSettings settings;
    settings.maxCount = readBatchSize(path, QStringLiteral("IpcUpgrade"), kDefaultMaxCount);
    const int wait = IniFile::readInt(path, QStringLiteral("IpcTwiceUpgrade"), QStringLiteral("WAITTIME"),
                                      kDefaultTwiceWaitMs);
    // A negative wait falls back to the default but zero is kept: a stored -5 reads as 135000 and
    // a stored 0 as 0.
    settings.twiceWaitMs = wait < 0 ? kDefaultTwiceWaitMs : wait;
    settings.httpsInterface =
        IniFile::readInt(path, QStringLiteral("Interface"), QStringLiteral("New"), 0) == 1;
    settings.keepIp = IniFile::readInt(path, kResetKeep, QStringLiteral("KEEPIP"), 0) == 1;
    settings.keepUser = IniFile::readInt(path, kResetKeep, QStringLiteral("KEEPUSER"), 0) == 1;
    return settings;
}

void UpgradeSettings::storeKeepIp(const QString& path, bool keep)
{
    // Stored as the text "1" or "0", which loadFrom later reads back as an integer.
    IniFile::writeString(path, kResetKeep, QStringLiteral("KEEPIP"),
                         keep ? QStringLiteral("1") : QStringLiteral("0"));
}

void UpgradeSettings::storeKeepUser(const QString& path, bool keep)
{
    IniFile::writeString(path, kResetKeep, QStringLiteral("KEEPUSER"),
                         keep ? QStringLiteral("1") : QStringLiteral("0"));
}
