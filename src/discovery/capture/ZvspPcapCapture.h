#pragma once

#include "discovery/capture/ZvspCapture.h"

// Captures through libpcap: snapshot 65536 bytes, 100 ms read time-out, promiscuous when asked.
class PcapCaptureOpener final : public CaptureOpener
{
public:
    explicit PcapCaptureOpener(bool promiscuous = false) : m_promiscuous(promiscuous) {}
    std::unique_ptr<CaptureHandle> open(const QString& deviceName, QString* errorText = nullptr) override;

private:
    bool m_promiscuous;
};
