#pragma once

#include "base/Clock.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspCapture.h"
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/engine/CZvsp.h"
#include "discovery/engine/ZvspPendingTable.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "discovery/records/ZvspSearchRecord.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

// One answer (or time-out) for a camera request, as it leaves the discovery threads.
struct ZvspCameraEvent
{
    ZvspEvent event = ZvspEvent::RawModify; // a modify, challenge-family or activation answer
    int adapterIndex = -1;
    ZvspSearchRecord record;
};
Q_DECLARE_METATYPE(ZvspCameraEvent)

// Discovery for the whole PC: one protocol engine per network adapter, the camera lists they feed, and
// the requests the pages send through them. The camera main panel and the CLI each own one; the NVR
// panel connects to the NVR signals of the panel's instance.
//
// Everything here runs on the thread that owns the object; the engines' threads reach it only through
// the lists' merge and queued signals. Every request is registered once in the pending tables this
// service owns, whatever number of adapters it goes out on, so that it ends exactly once.
class DiscoveryService : public QObject, private ZvspAnswerSink
{
    Q_OBJECT

public:
    // The adapters the engines are built for, as the operating system lists them.
    struct AdapterAddresses
    {
        QString name;
        quint8 mac[6] = {};
        QVector<quint32> addresses; // IPv4, host order; up to 16
        QVector<quint32> masks;
        bool operator==(const AdapterAddresses& other) const;
    };

    explicit DiscoveryService(QObject* parent = nullptr);
    DiscoveryService(Clock& clock, int compileMode, QObject* parent = nullptr);
    ~DiscoveryService() override;

    IpcDeviceLists* lists() { return &m_lists; }

    // Where adapters and captures come from (the system's unless a test gives others). Before start().
    void setPlatform(CaptureOpener& opener, const ZvspAdapterTable& table);
    // Limits discovery to these adapter names (all adapters when empty). Takes effect at the next refresh.
    void setAdapterNames(const QStringList& names);
    // Off: one search per refresh instead of a short burst. Takes effect at the next engine rebuild.
    void setSearchRepeats(bool repeats) { m_searchRepeats = repeats; }
    // 0: the filtered list holds the activated cameras of the local subnets; 1: every activated camera.
    void setFilterMode(int mode);
    int filterMode() const { return m_filterMode; }

    // First refresh and the list timers.
    void start();
    // Stops every engine (joining its threads) and the list timers.
    void stop();
    // Searches again on every adapter (a short burst, then the usual rounds), rebuilding the engines when
    // the adapters changed. Refused (-1) while the busy counter is above 0; 0 otherwise.
    int refresh();
    // Lowers the busy counter by one, never below 0; a refresh is possible again at 0.
    void countDown();
    int busyCount() const { return m_busy; }
    int engineCount() const;
    QVector<AdapterAddresses> adapters() const { return m_adapters; }

    // Sends the UDP search of every engine again, for NVR pages that refresh on their own.
    void startNvrSearch();

    // Requests, each sent on every open engine. Results arrive as the signals below (a time-out after
    // 15 to 16 seconds when the device stays silent). Return 0 when at least one engine sent it, -1
    // otherwise.
    int modifyIpc(const ZvIpcInfo& target);
    int modifyNvr(const ZvNvrCtrl& nvr, const QString& userName, const QString& password);
    int sendChallenge(const quint8* deviceMac, const QString& publicKey, ZvspDocuments::ChallengeKind kind,
                      bool nvr, bool raw);
    int sendActivate(const quint8* deviceMac, const QString& password, const QString& keyId, bool raw,
                     bool nvr);
    int sendSetSqa(const quint8* deviceMac, const QString& password, const QString& keyId,
                   const std::array<ZvspDocuments::SecurityQuestion, 3>& questions, bool raw, bool nvr);

    // The catalogue text that explains a failed camera modification (result other than 0), chosen by
    // the result, the Wi-Fi conflict flag, the result text and whether the camera is activated.
    static QString modifyFailureText(const ZvspSearchRecord& record, bool activated);

signals:
    // Camera modify answer or time-out. A success has already been applied to the item.
    void ipcModifyAnswered(const ZvspCameraEvent& answer);
    // Successful modification, by upper-cased colon MAC.
    void sig_modifyIpcSuccess(const QString& mac);
    // Challenge, activation and security-question answers or time-outs. A successful activation has
    // already been applied to the item and the filtered list.
    void ipcActivationEvent(const ZvspCameraEvent& answer);
    // NVR search answer.
    void nvrFound(const ZvNvrCtrl& nvr);
    // NVR modify answer: code 32 when the device said "failed", 0 otherwise.
    void nvrModifyAnswered(const QString& mac, int code);
    // NVR challenge and activation family answers and time-outs (result 1).
    void nvrResult(int kind, int result, const QString& mac, const QString& keyId,
                   const QString& challengeKey);
    // A refresh finished setting up the engines.
    void refreshed(int engineCount);

private:
    // From the engines' threads.
    void onZvspAnswer(const ZvspAnswer& answer, int adapterIndex) override;
    void onCameraAnswer(const ZvspAnswer& answer, int adapterIndex);

    QVector<ZvspAdapterInfo> listAdapters() const;
    AdapterAddresses addressesOf(const ZvspAdapterInfo& adapter, const ZvspAdapterAddressList& list) const;
    void rebuildEngines(const QVector<ZvspAdapterInfo>& adapters);
    void destroyEngines();
    bool excludedFromFilter(const ZvIpcInfo& record, int adapterIndex) const;
    void deliverModifyAnswer(const ZvspCameraEvent& answer);
    void deliverActivationEvent(const ZvspCameraEvent& answer);
    template <typename Send> int onEveryEngine(Send send);
    // Registers the request once, sends it on every engine, and withdraws it when none sent it.
    template <typename Send> int requestOnEveryEngine(const ZvIpcInfo& camera, Send send);
    template <typename Send> int requestOnEveryEngine(ZvspNvrKind kind, const quint8* deviceMac, Send send);

    Clock& m_clock;
    CaptureOpener* m_opener;
    const ZvspAdapterTable* m_table;
    IpcDeviceLists m_lists;
    // Before the engines, which use them until they are destroyed.
    ZvspPendingTables m_pending;
    QStringList m_adapterNames;
    std::atomic<int> m_filterMode{0};
    int m_busy = 0;
    bool m_searchRepeats = true;
    bool m_started = false;
    QVector<AdapterAddresses> m_adapters;
    std::vector<std::unique_ptr<CZvsp>> m_engines;
};
