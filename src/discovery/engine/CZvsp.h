#pragma once

#include "base/Clock.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspCapture.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "discovery/records/ZvspSearchRecord.h"

#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

struct ZvspAnswer;

// Camera answers and time-outs: (event code, record, adapter index, owner), on the thread that received
// the answer. The record lives for the duration of the call.
using ZvspCallback = void (*)(int event, ZvspSearchRecord* record, int adapterIndex, void* owner);
// Every NVR search answer.
using ZvspNvrFoundCallback = void (*)(void* owner, const ZvNvrCtrl& nvr);
// NVR modify answer: code 32 when the device said "failed", 0 otherwise.
using ZvspNvrModifyCallback = void (*)(const QString& mac, int code, void* owner);
// NVR challenge/activation family answers and time-outs (result 1, empty texts).
using ZvspNvrResultCallback = void (*)(int kind, int result, const QString& mac, const QString& keyId,
                                       const QString& challengeKey, QString& reference, void* owner);

// The ZVSP engine of one network adapter: a raw capture with its capture loop, a UDP receiver, a UDP
// searcher that repeats the search about every 30 seconds, and a checker that turns requests without an
// answer into time-outs. Operations return 0 on success and a negative value on failure.
class CZvsp
{
public:
    static constexpr quint16 kPort = 26360;
    static constexpr const char* kGroup = "239.255.255.250";
    static constexpr int kSearchRounds = 300; // searcher rounds of about 100 ms between two searches

    CZvsp();
    CZvsp(Clock& clock, CaptureOpener& opener, const ZvspAdapterTable& table);
    ~CZvsp();
    CZvsp(const CZvsp&) = delete;
    CZvsp& operator=(const CZvsp&) = delete;

    void setAdapterName(const char* name);
    void setAdapterMac(const quint8* mac);
    void setFilter(const char* filter);
    // The adapter's IPv4 addresses from the adapter table (those of other adapters are ignored).
    int readAdapterAddresses();
    const ZvspAdapterAddressList& addresses() const { return m_addresses; }
    const quint8* adapterMac() const { return m_mac; }
    const char* adapterName() const { return m_deviceName; }

    // 0 when open (or already open); -1 without a device name; -2 when the capture cannot be opened.
    int open();
    // Starts the capture loop and the UDP receiver; -1 unless open.
    int start(ZvspCallback callback, int adapterIndex, void* owner);
    // Without a capture (the adapter cannot be opened for raw frames): the UDP receiver, the UDP searcher
    // and the pending checker only, so that UDP discovery still works.
    int startUdpOnly(ZvspCallback callback, int adapterIndex, void* owner);
    void setNvrCallbacks(ZvspNvrFoundCallback found, ZvspNvrModifyCallback modify,
                         ZvspNvrResultCallback result, void* owner);
    // The raw search request; -1 unless open or when the frame does not go out.
    int sendSearch();
    // Starts the UDP searcher when it is not running.
    int startUdpSearch();
    // Clears the running flag, joins every thread and closes every handle.
    void stop();
    bool isOpen() const { return m_open; }
    bool isRunning() const { return m_running; }

    // Network modification of a camera by raw command 2; registers a pending request.
    int modifyIpc(const ZvIpcInfo& target);
    // Network modification of an NVR by UDP; nothing pending.
    int modifyNvr(const ZvNvrCtrl& nvr, const QString& userName, const QString& password);
    int sendChallenge(const quint8* deviceMac, const QString& publicKey, ZvspDocuments::ChallengeKind kind,
                      bool nvr, bool raw);
    // "activate", or "SetSQA" when questions are given.
    int sendActivate(const quint8* deviceMac, const QString& password, const QString& keyId,
                     const std::array<ZvspDocuments::SecurityQuestion, 3>* questions, bool nvr, bool raw);

    // What the threads do with one received frame or datagram; public so that tests can feed bytes.
    void handleFrame(const char* data, std::size_t size);
    void handleDatagram(const char* data, std::size_t size);

private:
    // One round of the pending-request checker.
    void checkPending();
    void captureLoop();
    void udpReceiveLoop();
    void udpSearchLoop();
    void pendingCheckLoop();
    void dispatch(ZvspAnswer& answer);
    quint32 firstAddress() const;
    // Creates the send socket when there is none; false (after logging) when it cannot be made.
    bool ensureSendSocket();
    int sendDatagram(const QByteArray& datagram);
    int sendDocument(const QByteArray& datagram, int rawCommand, bool raw);
    void joinThread(std::thread& thread);

    Clock& m_clock;
    CaptureOpener& m_opener;
    const ZvspAdapterTable& m_table;

    std::atomic<bool> m_open{false};
    std::unique_ptr<CaptureHandle> m_capture;
    char m_deviceName[256] = {};
    quint8 m_mac[8] = {};
    char m_filter[256] = {};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_searchRound{0};
    std::atomic<bool> m_udpReady{false};
    ZvspCallback m_callback = nullptr;
    ZvspNvrFoundCallback m_nvrFound = nullptr;
    ZvspNvrModifyCallback m_nvrModify = nullptr;
    ZvspNvrResultCallback m_nvrResult = nullptr;
    void* m_owner = nullptr;
    void* m_nvrOwner = nullptr;
    int m_adapterIndex = 0;
    ZvspAdapterAddressList m_addresses;
    std::thread m_checkThread;
    std::thread m_captureThread;
    std::thread m_receiveThread;
    std::thread m_searchThread;
    std::atomic<int> m_receiveSocket{-1};
    std::mutex m_sendMutex;
    int m_sendSocket = -1;
    // Callbacks are set while threads may already run (the NVR panel attaches later).
    mutable std::mutex m_callbackMutex;
};
