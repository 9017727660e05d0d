#pragma once

#include "base/Clock.h"
#include "discovery/lists/DeviceListCap.h"
#include "discovery/records/ZvIpcInfo.h"
#include "discovery/records/ZvIpcInfoEx.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <mutex>
#include <vector>

// The discovered cameras: the list of all cameras (which owns the items), the filtered list (activated
// cameras the PC can reach), and for each a queue of new items waiting for the next 1500 ms flush. Search
// answers are merged from the discovery threads; the flush and the lost-device sweeps run on the thread
// that owns this object, driven by its timers.
//
// Standard mutexes rather than Qt's, so that ThreadSanitizer follows them.
// Lock order: the all-cameras mutex first, then at most one of the other three; no code holds two of the
// other three at once.
//
// Item lifetime: an item stays valid until deleteIpcItem (or deleteAllIpcItem) has been raised for it and
// the events already posted to this object's thread have been delivered; items are destroyed through
// that same event queue, so a queued signal that still carries an item never meets a destroyed one.
// Receivers therefore live in this object's thread.
class IpcDeviceLists : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFlushIntervalMs = 1500;
    static constexpr int kSweepIntervalMs = 100;
    // Sweep thresholds in seconds of silence.
    static constexpr int kAfterRefreshThreshold = 4;
    static constexpr int kLostThreshold = 64;
    static constexpr int kLostThresholdCompileMode2 = 120;

    explicit IpcDeviceLists(QObject* parent = nullptr);
    IpcDeviceLists(Clock& clock, int compileMode, QObject* parent = nullptr);
    ~IpcDeviceLists() override;

    // Merge of one camera answer, from any thread. excludeFromFiltered keeps (or takes) the camera out of
    // the filtered list. A camera not yet listed is dropped while the list holds maxDevices() cameras.
    void addOrUpdate(const ZvIpcInfo& record, bool excludeFromFiltered);
    void setMaxDevices(int maxDevices) { m_cap.setMax(maxDevices); }
    int maxDevices() const { return m_cap.max(); }
    // Answers from new cameras dropped because the list was full.
    qint64 droppedDevices() const { return m_cap.dropped(); }
    // Copies the settings a successful modification gave the camera into its item and raises
    // updateIpcItem. Returns false when the camera is not listed.
    bool applyModification(const ZvIpcInfo& record);

    // A camera that a request just activated: its item says activated (updateIpcItem), and it joins the
    // filtered list unless excludeFromFiltered. Returns false when the camera is not listed.
    bool applyActivation(const quint8* mac, bool excludeFromFiltered);

    // Index in the all-cameras (filtered) list of the camera with this MAC (any case), or -1.
    int indexOfAll(const QString& mac) const;
    int indexOfFiltered(const QString& mac) const;
    // The item of this MAC (any case) or null; valid as the class comment says.
    ZvIpcInfoEx* find(const QString& mac) const;
    QList<ZvIpcInfoEx*> allItems() const;
    QList<ZvIpcInfoEx*> filteredItems() const;
    int count() const;
    int filteredCount() const;

    // Raises deleteAllIpcItem, then insertIpcItems with every camera and insertFilterIpcItems with every
    // filtered camera.
    void replay();
    // Empties the four lists (adapter set changed) and raises deleteAllIpcItem.
    void clear();

    // Starts (again) the flush and sweep timers; a refresh stops them while it rebuilds engines.
    void startTimers();
    void stopTimers();
    // Arms the one short sweep that follows each refresh.
    void markRefreshed();

    // What the timers run; public so that a test can step them with a manual clock.
    void flush();
    void sweepTick();
    // The periods the running timers use.
    int flushIntervalMs() const { return m_flushTimer.interval(); }
    int sweepIntervalMs() const { return m_sweepTimer.interval(); }

signals:
    // New cameras, all of one flush (or of a replay) at once, in order of discovery.
    void insertIpcItems(const QList<ZvIpcInfoEx*>& items);
    void insertFilterIpcItems(const QList<ZvIpcInfoEx*>& items);
    void updateIpcItem(ZvIpcInfoEx* item);
    void updateFilterIpcItem(ZvIpcInfoEx* item);
    // The camera no longer qualifies for the filtered list (not activated any more, or out of the local
    // subnets); it stays in the list of all cameras.
    void deleteFilterIpcItem(ZvIpcInfoEx* item);
    void deleteIpcSearchItem(ZvIpcInfoEx* item);
    // The camera fell silent and leaves both lists; the item is destroyed after this.
    void deleteIpcItem(ZvIpcInfoEx* item);
    void deleteAllIpcItem();
    // Around each lost-device sweep: the deleteIpcItem signals in between may be many, and a receiver
    // can gather them.
    void sweepStarted();
    void sweepFinished();

private:
    enum class Sweep
    {
        After3s,
        Every5s,
        Every30s
    };

    static quint64 macKey(const quint8* mac);
    static quint64 macKey(const QString& mac);
    void sweep(Sweep kind);
    // Appends the item to the filtered list and its queue unless it is there already. The caller holds
    // the all-cameras mutex.
    void joinFiltered(quint64 key, ZvIpcInfoEx* item);
    void removeFromOtherLists(const QSet<ZvIpcInfoEx*>& gone);
    int lostThreshold() const;

    Clock& m_clock;
    int m_compileMode;
    QTimer m_flushTimer;
    QTimer m_sweepTimer;
    int m_ticks = 0;
    bool m_afterRefresh = false;

    // Re-entrant so that a receiver connected directly may read the lists while a merge raises a signal.
    mutable std::recursive_mutex m_allMutex;
    std::vector<std::unique_ptr<ZvIpcInfoEx>> m_all;
    QHash<quint64, ZvIpcInfoEx*> m_allByMac;
    DeviceListCap m_cap; // under m_allMutex

    mutable std::mutex m_newMutex;
    QList<ZvIpcInfoEx*> m_new;

    mutable std::mutex m_filteredMutex;
    QList<ZvIpcInfoEx*> m_filtered;
    QHash<quint64, ZvIpcInfoEx*> m_filteredByMac;

    mutable std::mutex m_newFilteredMutex;
    QList<ZvIpcInfoEx*> m_newFiltered;
};
