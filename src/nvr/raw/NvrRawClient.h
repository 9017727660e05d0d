#pragma once

#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspCapture.h"
#include "nvr/raw/NvrRawCodec.h"

#include <QString>
#include <QVector>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ZvNvrCtrl;

// The recorder control client on raw Ethernet: opens up to ten adapters, sends every request on every
// open adapter and hands every reply to one callback, called on the capture thread of the adapter that
// received it (with that adapter's index). Operations return 0 when at least one adapter sent the frame,
// kSendFailed when none did (or none is open) and kRefused when the request cannot be built; lastError()
// then says why.
class NvrRawClient
{
public:
    using ReplyCallback = std::function<void(const NvrRawReply& reply, int adapterIndex)>;

    static constexpr int kMaxAdapters = 10;
    static constexpr int kSendFailed = -1;
    static constexpr int kRefused = -2;

    explicit NvrRawClient(CaptureOpener& opener = CaptureOpener::promiscuous(),
                          const ZvspAdapterTable& table = ZvspAdapterTable::system());
    ~NvrRawClient();
    NvrRawClient(const NvrRawClient&) = delete;
    NvrRawClient& operator=(const NvrRawClient&) = delete;

    // The text that enters the authentication field; longer texts are cut to 127 characters.
    void setDeviceText(const QString& text);

    // Opens the adapters and starts their capture loops: the number of adapters open, or -1 (with the
    // reason in lastError()) when none could be opened.
    int start(ReplyCallback callback);
    void stop();
    bool isStarted() const;

    int send(const NvrRequestHeader& header, const QByteArray& payload);
    int search();
    int setNetwork(const ZvNvrCtrl& settings, const NvrCredentials& credentials);
    int reset(const quint8* targetMac, const NvrCredentials& credentials);
    int reboot(const quint8* targetMac, const NvrCredentials& credentials);
    int setSystemTime(const NvrSystemTime& time, const NvrCredentials& credentials);

    // The MACs of the open adapters.
    QVector<std::array<quint8, 6>> adapterMacs() const;
    QString lastError() const;

private:
    struct Port
    {
        std::unique_ptr<CaptureHandle> capture;
        std::array<quint8, 6> mac{};
        QString name;
        std::thread thread;
    };

    using PayloadBuilder = std::function<bool(QByteArray& payload, int& headerLength, QString* reason)>;

    int sendBuilt(quint8 messageType, const quint8* targetMac, const PayloadBuilder& build);
    int sendWithLogin(quint8 messageType, const quint8* targetMac, const NvrCredentials& credentials);
    void captureLoop(Port* port, int index);
    void setError(const QString& text);

    CaptureOpener& m_opener;
    const ZvspAdapterTable& m_table;
    QByteArray m_deviceText;
    ReplyCallback m_callback;
    std::vector<std::unique_ptr<Port>> m_ports;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_errorMutex;
    QString m_lastError;
};
