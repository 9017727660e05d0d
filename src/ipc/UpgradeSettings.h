#pragma once

#include <QString>

// Settings of the upgrade page in "config.cfg": batch size, the wait between two passes, the HTTPS
// interface switch and the remembered keep options of a reset.
struct UpgradeSettings
{
    static constexpr int kDefaultMaxCount = 20;
    static constexpr int kDefaultTwiceWaitMs = 135000;

    int maxCount = kDefaultMaxCount;       // "IpcUpgrade/MAXCOUNT"
    int twiceWaitMs = kDefaultTwiceWaitMs; // "IpcTwiceUpgrade/WAITTIME"
    bool httpsInterface = false;           // "Interface/New" = 1
    bool keepIp = false;                   // "ResetKeep/KEEPIP"
    bool keepUser = false;                 // "ResetKeep/KEEPUSER"

    // A missing or non-positive batch size becomes the default and is written back.
    static UpgradeSettings load();
    static UpgradeSettings loadFrom(const QString& configPath);
    static void storeKeepIp(const QString& configPath, bool keep);
    static void storeKeepUser(const QString& configPath, bool keep);
    static QString configPath();
};
