#pragma once

#include "discovery/capture/ZvspCapture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// An Ethernet segment in memory, for tests that drive discovery without a network. Every capture
// opened on it is one port: a frame sent from a port reaches every other port whose filter accepts
// it, frames injected by the test reach every port (or one device), and a responder can play the
// devices by answering each sent frame. Filters are real capture filters, applied frame by frame.
class MemoryCaptureNetwork final : public CaptureOpener
{
public:
    using Responder = std::function<QList<QByteArray>(const QString& deviceName, const QByteArray& frame)>;

    explicit MemoryCaptureNetwork(int readTimeoutMs = CaptureHandle::kReadTimeoutMs);
    ~MemoryCaptureNetwork() override;
    MemoryCaptureNetwork(const MemoryCaptureNetwork&) = delete;
    MemoryCaptureNetwork& operator=(const MemoryCaptureNetwork&) = delete;

    std::unique_ptr<CaptureHandle> open(const QString& deviceName, QString* errorText = nullptr) override;

    // Opening these devices fails as an unusable adapter would.
    void refuseDevice(const QString& deviceName);
    // Sends fail from now on (or work again).
    void setSendFails(bool fails);
    // Sends through the ports of this device fail from now on.
    void failSends(const QString& deviceName);
    // Reading on these ports fails, which ends a capture loop.
    void failReads(const QString& deviceName);
    // The frames that the responder returns are delivered to the port that sent the request.
    void setResponder(Responder responder);

    // Delivers a frame to every open port, or only to the ports of deviceName.
    void inject(const QByteArray& frame, const QString& deviceName = QString());
    // Every frame sent through any port, in order.
    QList<QByteArray> sentFrames() const;
    QStringList openDevices() const;

private:
    struct State;
    class Port;
    std::shared_ptr<State> m_state;
};
