#pragma once

#include "discovery/capture/ZvspCapture.h"

// Captures through kestrix-capture, the small helper that alone holds the capture rights: one helper
// process per open adapter, spoken to over a socket pair, ended by closing it.
class HelperCaptureOpener final : public CaptureOpener
{
public:
    explicit HelperCaptureOpener(QString helperPath);

    std::unique_ptr<CaptureHandle> open(const QString& deviceName, QString* errorText = nullptr) override;

    // Starts the helper and asks whether it may capture: false when it cannot be started (not installed,
    // or this user may not run it) or runs without the rights.
    // Why not, in reason.
    static bool helperCanCapture(const QString& helperPath, QString* reason);

private:
    QString m_helperPath;
};
