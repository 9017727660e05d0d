/*
 * Builds the batch log lines from an operation and a result code. Upgrade texts carry %1 and %2,
 * which are filled with address and MAC; upload texts get the same bracketed prefix in front. Code
 * 255 is shown as success, and any code other than 0, 31, 32 and 33 gets the network or access
 * message. Each text goes through langText with an English fallback.
 */
#include "nvr/upgrade/NvrUpgradeTexts.h"

#include "base/Language.h"
#include "nvr/upgrade/UpgradeParam.h"

namespace NvrUpgradeTexts {

namespace {

QString upgradeText(int result, bool restoreAfterUpgrade)
{
    switch (result) {
    case 0:
        // The placeholders stay open here; resultText fills them after the reset or reboot suffix,
        // which has none, is appended.
        return langText(120016, QStringLiteral("[%1] [%2] Upgrade success.")) + QLatin1Char(' ') +
               (restoreAfterUpgrade ? langText(120017, QStringLiteral("reset..."))
                                    : langText(120018, QStringLiteral("reboot...")));
    case 31:
        return langText(120019, QStringLiteral("[%1] [%2] Fail to upgrade."));
    case 32:
        return langText(120020,
                        QStringLiteral("[%1] [%2] Fail to upgrade, username or password is incorrect."));
    case 33:
        return langText(120021, QStringLiteral("[%1] [%2] Fail to upgrade, no permission."));
    // 34 and any unknown code land here.
    default:
        return langText(120022, QStringLiteral("[%1] [%2] Fail to upgrade, network error."));
    }
}

QString uploadText(int result)
{
    switch (result) {
    case 0:
        return langText(90045, QStringLiteral("Upload successfully."));
    case 31:
        return langText(90046, QStringLiteral("Fail to upload."));
    case 32:
        return langText(90043, QStringLiteral("Fail to upload. Username or password is incorrect."));
    case 33:
        return langText(90049, QStringLiteral("Fail to upload. No permission."));
    default:
        return langText(90042, QStringLiteral("Fail to upload. Can not access to the device."));
    }
}

} // namespace

QString resultText(int operation, int result, const QString& address, const QString& mac,
                   bool restoreAfterUpgrade)
{
    if (operation == UpgradeParam::ConfigurationUpload)
        return QStringLiteral("[%1] [%2] ").arg(address, mac) + uploadText(result == 255 ? 0 : result);
    return upgradeText(result == 255 ? 0 : result, restoreAfterUpgrade).arg(address, mac);
}

QString startText(int operation, const QString& address, const QString& mac)
{
    if (operation == UpgradeParam::ConfigurationUpload)
        return langText(991032, QStringLiteral("upload config NVR IP: %1 MAC: %2"))
            .arg(address, mac.toLower());
    // The upgrade start line has no language id and stays English. Both start lines show the MAC
    // in lower case, unlike the upper-case form kept in UpgradeParam.
    return QStringLiteral("upgrade NVR IP: %1 MAC: %2").arg(address, mac.toLower());
}

QString summaryTitle(int operation)
{
    if (operation == UpgradeParam::ConfigurationUpload)
        return langText(110051, QStringLiteral("NVR finished uploading config file."));
    return langText(110035, QStringLiteral("NVR Upgrade Finished"));
}

QString summaryText(int total, int success, int fail)
{
    // The chained arg calls fill %1, %2 and %3 in turn: 5, 4, 1 gives "Total: 5   Success: 4
    // Fail: 1".
    return langText(110036, QStringLiteral("Total: %1   Success: %2  Fail: %3"))
        .arg(total)
        .arg(success)
        .arg(fail);
}

} // namespace NvrUpgradeTexts
