/*
 * Reads the upgrade batch settings from the ini file. It also builds the recovery upload's context
 * from this computer's adapters, the control protocol's device text and the configured time
 * limits, with missing values falling back to built-in defaults.
 */
#include "nvr/upgrade/NvrUpgradeSettings.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "discovery/capture/ZvspAdapters.h"
#include "ipc/BatchSizeSetting.h"
#include "nvr/NvrControlSettings.h"
#include "online/FirmwareCatalogue.h"

#include <cstring>

namespace NvrUpgradeSettings {

QString configPath()
{
    return AppPaths::filePath(QStringLiteral("config.cfg"));
}

QString firmwareFolder()
{
    return FirmwareCatalogue::firmwareFolder(QStringLiteral("NVR"));
}

int maxCount(const QString& configPath)
{
    return readBatchSize(configPath, QStringLiteral("NvrUpgrade"), kDefaultMaxCount);
}

NvrRecoveryTimeouts recoveryTimeouts(const QString& configPath)
{
    NvrRecoveryTimeouts timeouts;
    const QString section = QStringLiteral("NvrRecovery");
    const auto read = [&](const char* key, int& value) {
        // A missing key reads as 0, so 0 and negatives both keep the default; for example
        // ANSWERMS=0 keeps 10000.
        const int configured = IniFile::readInt(configPath, section, QLatin1String(key), 0);
        if (configured > 0)
            value = configured;
    };
    read("CONNECTMS", timeouts.connectMs);
    read("ANSWERMS", timeouts.answerMs);
    read("INACTIVITYMS", timeouts.inactivityMs);
    return timeouts;
}

NvrRecoveryContext recoveryContext(const QString& configPath, const ZvspAdapterTable& adapters)
{
    NvrRecoveryContext context;
    for (const ZvspAdapterInfo& adapter : ZvspAdapters::enumerate(adapters)) {
        std::array<quint8, 6> mac{};
        // Takes the first six bytes of the adapter's hardware address.
        std::memcpy(mac.data(), adapter.hardwareAddress, mac.size());
        // Duplicates are dropped and first-seen order is kept, so a MAC shared by two adapters is
        // tried once.
        if (!context.adapterMacs.contains(mac))
            context.adapterMacs.append(mac);
    }
    context.deviceText = NvrControlSettings::deviceTextFrom(configPath).toUtf8();
    context.timeouts = recoveryTimeouts(configPath);
    return context;
}

} // namespace NvrUpgradeSettings
