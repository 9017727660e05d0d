#pragma once

#include "discovery/capture/ZvspCapture.h"

// Captures through libpcap: snapshot 65536 bytes, not promiscuous, 100 ms read time-out.
class PcapCaptureOpener final : public CaptureOpener
{
public:
    std::unique_ptr<CaptureHandle> open(const QString& deviceName, QString* errorText = nullptr) override;
};
