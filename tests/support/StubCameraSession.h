/*
 * Gives tests a CameraSession to derive from. Every int-returning operation returns 0 without
 * touching its arguments, and systemInfo returns a default-constructed CameraSystemInfo. A fake
 * then overrides only the calls its test actually plays.
 */
#pragma once

#include "sdk/CameraBackend.h"

// A camera session whose every operation succeeds and does nothing; fakes override what they play.
class StubCameraSession : public CameraSession
{
public:
    CameraSystemInfo systemInfo() const override { return {}; }
    int reboot() override { return 0; }
    int reset(bool, bool) override { return 0; }
    // Never calls the progress callback and never reads the stop flag, so a fake that tests
    // progress reporting or cancelling has to override this method itself.
    int upgrade(const QString&, bool, const std::function<void(qint64, qint64)>&,
                const std::atomic_bool*) override
    {
        return 0;
    }
    int upgradeKernel(const QString&) override { return 0; }
    int uploadConfiguration(const QString&) override { return 0; }
    int download(CameraFileKind, int, const QString&, const QString&) override { return 0; }
    int videoStream(int, CameraVideoStream&) override { return 0; }
    int setVideoStream(const CameraVideoStream&) override { return 0; }
    // Here and below, out-parameters (JSON objects, flags, strings, the question list) are left
    // exactly as the caller passed them in, so a caller reads back its own initial values.
    int imaging(QJsonObject&) override { return 0; }
    int setImaging(const QJsonObject&) override { return 0; }
    int dhcp(bool&) override { return 0; }
    int setDhcp(bool) override { return 0; }
    int streamAddress(int, QString&) override { return 0; }
    int capabilities(QJsonObject&) override { return 0; }
    int settings(CameraSettingsGroup, int, QJsonObject&) override { return 0; }
    int setSettings(CameraSettingsGroup, int, const QJsonObject&) override { return 0; }
    int passwordChallenge(const QString&, QByteArray&, quint64&) override { return 0; }
    int changePassword(const QString&, const QByteArray&, quint64) override { return 0; }
    int changePasswordPlain(const QString&, const QString&) override { return 0; }
    int securityQuestions(QList<CameraSecurityQuestion>&) override { return 0; }
};
