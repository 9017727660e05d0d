#pragma once

#include <QByteArray>
#include <QString>

// Key material of the devices' export formats. The devices' firmware fixes these values, so the
// defaults must match it; they are settings (section "Decryption" of "config.cfg") so that a firmware
// generation with other values needs no new build, and so that no secret is wired into the code.
struct DecryptSettings
{
    // PBKDF2 salt of the current configuration-file scheme.
    QByteArray salt = QByteArrayLiteral("ZV_EXPORT_CONFIG_SALT_7391");
    // PBKDF2 rounds of the current scheme.
    int keyIterations = 600000;
    // AES-CBC IV of the older configuration-file scheme (16 bytes).
    QByteArray fallbackIv = QByteArrayLiteral("K4F9Q2W7M1Z8R3T6");
    // Pass phrase of the recorders' des3 configuration archives.
    QByteArray nvrArchivePassPhrase = QByteArrayLiteral("19870315");
    // Pass phrase of camera and recorder diagnose information files.
    QByteArray diagnosePassPhrase = QByteArrayLiteral("qv5218");

    // The settings of "config.cfg" in the program's writable folder.
    static DecryptSettings load();
    // Missing, empty or unusable values keep the defaults above.
    static DecryptSettings loadFrom(const QString& iniPath);
};
