#pragma once

#include "base/Clock.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspCapture.h"
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/engine/ZvspSearchSchedule.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "discovery/records/ZvspSearchRecord.h"

#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct ZvspPendingTables;

// Where an engine delivers what it receives: each decoded answer whole, and each time-out as the answer
// it stands for (result 1). Called on the engine thread that received the answer (or on its checker),
// after the pending entry has been cleared, so exactly once per request.
class ZvspAnswerSink
{
public:
    virtual ~ZvspAnswerSink() = default;
    virtual void onZvspAnswer(const ZvspAnswer& answer, int adapterIndex) = 0;
};

// The ZVSP engine of one network adapter: a raw capture with its capture loop, a UDP receiver, a
// searcher that sends each refresh's search as a short burst and then repeats the UDP search every 30
// seconds, and a checker that turns requests without an answer into time-outs. The requests it sends
// are registered by the caller, once for all engines, in the pending tables it is given. Operations
// return 0 on success and a negative value on failure.
class CZvsp
{
public:
    static constexpr quint16 kPort = 26360;
    static constexpr const char* kGroup = "239.255.255.250";

    CZvsp(Clock& clock, CaptureOpener& opener, const ZvspAdapterTable& table, ZvspPendingTables& pending);
    ~CZvsp();
    CZvsp(const CZvsp&) = delete;
    CZvsp& operator=(const CZvsp&) = delete;

    void setAdapterName(const char* name);
    void setAdapterMac(const quint8* mac);
    void setFilter(const char* filter);
    // The IPv4 addresses of the adapter of this name from the adapter table.
    int readAdapterAddresses();
    const ZvspAdapterAddressList& addresses() const { return m_addresses; }
    const quint8* adapterMac() const { return m_mac; }
    const char* adapterName() const { return m_deviceName; }

    // 0 when open (or already open); -1 without a device name; -2 when the capture cannot be opened.
    int open();
    // Starts the capture loop and the UDP receiver; -1 unless open.
    int start(ZvspAnswerSink& sink, int adapterIndex);
    // Without a capture (the adapter cannot be opened for raw frames): the UDP receiver, the searcher
    // and the pending checker only, so that UDP discovery and the UDP requests still work.
    int startUdpOnly(ZvspAnswerSink& sink, int adapterIndex);
    // The raw search request; -1 unless open or when the frame does not go out.
    int sendSearch();
    // The search of a refresh: the raw search now (its result is returned, 0 without a capture), the
    // UDP search now, and both again twice shortly after. Starts the searcher when it is not running.
    int searchBurst();
    // Starts the searcher when it is not running.
    int startUdpSearch();
    // Off: one search per refresh instead of the burst (to measure what the burst gains).
    void setSearchRepeats(bool repeats) { m_searchRepeats = repeats; }
    // Clears the running flag, joins every thread and closes every handle.
    void stop();
    bool isOpen() const { return m_open; }
    bool isRunning() const { return m_running; }

    // The requests only go out here; the caller registers them. Network modification of a camera by raw
    // command 2: 0 when the frame was built and handed on (a failed send then ends in the time-out).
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
    // The multicast receive socket of this adapter, joined to the group; -1 (after logging) when it
    // cannot be made.
    int openReceiveSocket() const;
    void startReceiver();
    void udpReceiveLoop(int fd);
    void udpSearchLoop();
    void pendingCheckLoop();
    void dispatch(ZvspAnswer& answer);
    void deliver(const ZvspAnswer& answer);
    void sendSearchDocuments();
    int sendRaw(const QByteArray& frame);
    quint32 firstAddress() const;
    // Creates the send socket when there is none; false (after logging) when it cannot be made.
    bool ensureSendSocket();
    int sendDatagram(const QByteArray& datagram);
    int sendDocument(const QByteArray& datagram, int rawCommand, bool raw);
    void joinThread(std::thread& thread);

    Clock& m_clock;
    CaptureOpener& m_opener;
    const ZvspAdapterTable& m_table;
    ZvspPendingTables& m_pending;

    std::atomic<bool> m_open{false};
    std::unique_ptr<CaptureHandle> m_capture;
    char m_deviceName[256] = {};
    quint8 m_mac[8] = {};
    char m_filter[256] = {};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_udpReady{false};
    ZvspAnswerSink* m_sink = nullptr;
    int m_adapterIndex = 0;
    ZvspAdapterAddressList m_addresses;
    std::thread m_checkThread;
    std::thread m_captureThread;
    std::thread m_receiveThread;
    std::thread m_searchThread;
    std::atomic<int> m_receiveSocket{-1};
    std::mutex m_sendMutex;
    int m_sendSocket = -1;
    // The searcher and the requests of the owner's thread both send raw frames.
    std::mutex m_rawSendMutex;
    std::mutex m_scheduleMutex;
    std::condition_variable m_scheduleChanged;
    ZvspSearchSchedule m_schedule;
    std::atomic<bool> m_searchRepeats{true};
    // The sink is set while the checker may already run.
    mutable std::mutex m_sinkMutex;
};
