#pragma once

#include <QMetaType>
#include <QString>

// One recorder of an upgrade or configuration-upload batch, as the page saw it when the batch started.
// The login travels beside it (NvrLogin), never inside: these records are shown and logged.
struct UpgradeParam
{
    enum Operation
    {
        Firmware = 0,
        ConfigurationUpload = 1
    };

    QString address;
    int port = 80;
    QString mac; // upper-case colon form
    int operation = Firmware;
    QString filePath;
    bool keepIp = false;
    bool keepUser = false;
    bool restoreAfterUpgrade = false;
    // Configuration upload: the addresses of the cameras behind the recorder (none when empty or when it
    // begins with ".").
    QString cameraAddresses;
    int cameraFirstChannel = 1;
    int cameraPort = 80;
};
Q_DECLARE_METATYPE(UpgradeParam)

// The page's login for every recorder of a batch.
struct NvrLogin
{
    QString user;
    QString password;
};
