/*
 * Holds the discovered cameras. addOrUpdate merges answers from any thread into the owning vector
 * and its MAC index, queues new items and adds qualifying ones to the filtered list. flush, on a
 * 1500 ms timer, announces the queued items in batches, and sweepTick, on a 100 ms timer, picks
 * one of three sweeps that retire silent cameras. Removed items are parked in shared vectors that
 * are destroyed through this object's event queue, so queued signals carrying them still find live
 * objects. Nothing is flushed or swept until startTimers; markRefreshed arms the short sweep after
 * a refresh.
 */
#include "discovery/lists/IpcDeviceLists.h"

#include "base/AppConfig.h"
#include "base/DebugPrint.h"
#include "discovery/records/ZvMac.h"

#include <algorithm>

namespace {

// Last-seen times in whole seconds of the monotonic clock: a wall clock set back would freeze every
// update (the one-second rule), one that jumps forward would sweep every camera.
qint32 secondsOf(const Clock& clock)
{
    // Truncation means two answers 900 ms apart can fall in the same second or in consecutive
    // ones, which decides whether the one-second rule in addOrUpdate drops the second answer.
    return static_cast<qint32>(clock.nowMs() / 1000);
}

} // namespace

// The compile mode taken from the current configuration is used only to choose the lost threshold.
IpcDeviceLists::IpcDeviceLists(QObject* parent)
    : IpcDeviceLists(Clock::system(), AppConfig::current().compileMode, parent)
{}

// The cap starts at its default limit until setMaxDevices is called.
IpcDeviceLists::IpcDeviceLists(Clock& clock, int compileMode, QObject* parent)
    : QObject(parent), m_clock(clock), m_compileMode(compileMode), m_cap(clock, QStringLiteral("Camera list"))
{
    m_flushTimer.setInterval(kFlushIntervalMs);
    m_sweepTimer.setInterval(kSweepIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &IpcDeviceLists::flush);
    connect(&m_sweepTimer, &QTimer::timeout, this, &IpcDeviceLists::sweepTick);
}

IpcDeviceLists::~IpcDeviceLists() = default;

// Packs the ZvMac::kSize bytes big-endian, the first byte highest, so keys can be compared and
// hashed as plain integers.
quint64 IpcDeviceLists::macKey(const quint8* mac)
{
    quint64 key = 0;
    for (int i = 0; i < ZvMac::kSize; ++i)
        key = (key << 8) | mac[i];
    return key;
}

quint64 IpcDeviceLists::macKey(const QString& mac)
{
    quint8 bytes[ZvMac::kSize] = {};
    if (!ZvMac::fromColonText(mac, bytes))
        return ~quint64{0};
    return macKey(bytes);
}

// A known camera is updated and re-announced at once. An unknown one goes through the cap, is
// stored and waits for the next flush. Both then join the filtered list unless excludeFromFiltered
// is set or the answer was dropped.
void IpcDeviceLists::addOrUpdate(const ZvIpcInfo& record, bool excludeFromFiltered)
{
    const quint64 key = macKey(record.mac);
    const qint32 now = secondsOf(m_clock);

    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    ZvIpcInfoEx* item = m_allByMac.value(key);
    if (item) {
        // The raw and the UDP answer of one round, or one answer seen on two adapters: keep one.
        if (now - item->lastSeen() < 1)
            return;
        // Reached only from a later second: if the item was last seen at second 100, an answer
        // stamped 100 returned above, while one stamped 101 lands here.
        item->setLastSeen(now);
        // Some answers (the UDP document of some firmware) carry no serial number: that is not a
        // change of the serial, and the table must not blank it until the next full answer.
        const QString knownSerial = item->serialNumber();
        convertIpcInfo(&record, item);
        if (item->serialNumber().isEmpty())
            item->setSerialNumber(knownSerial);
        emit updateIpcItem(item);

        // Taken while the all-cameras mutex is held, as the lock order requires.
        std::unique_lock<std::mutex> filtered(m_filteredMutex);
        if (m_filteredByMac.contains(key)) {
            if (excludeFromFiltered) {
                m_filteredByMac.remove(key);
                m_filtered.removeOne(item);
                // Released before the queue mutex is taken, so no two of the inner mutexes are
                // ever held together.
                filtered.unlock();
                // Not yet announced to the filtered table: it must not be announced after its removal.
                std::unique_lock<std::mutex> queue(m_newFilteredMutex);
                m_newFiltered.removeOne(item);
                queue.unlock();
                // Raised with only the recursive all-cameras mutex still held, so a directly
                // connected receiver may read the lists again.
                emit deleteFilterIpcItem(item);
            } else {
                emit updateFilterIpcItem(item);
            }
        }
    } else {
        // The cap is consulted only for unlisted cameras, and always under the all-cameras mutex,
        // which serialises its calls. At the limit the answer is counted and dropped.
        if (!m_cap.admit(static_cast<int>(m_all.size())))
            return;
        auto owned = std::make_unique<ZvIpcInfoEx>();
        item = owned.get();
        convertIpcInfo(&record, item);
        item->setLastSeen(now);
        // With keepFlag 0 a sweep destroys the item once it falls silent. A nonzero flag keeps it
        // listed even though the sweep signals its deletion.
        item->setKeepFlag(0);
        m_all.push_back(std::move(owned));
        m_allByMac.insert(key, item);
        // New cameras wait here for flush, so insertIpcItems is raised per batch, not per answer.
        std::unique_lock<std::mutex> queue(m_newMutex);
        m_new.append(item);
    }

    // A known camera that earlier left the filtered list rejoins it with the next answer that does
    // not exclude it.
    if (!excludeFromFiltered)
        joinFiltered(key, item);
}

void IpcDeviceLists::joinFiltered(quint64 key, ZvIpcInfoEx* item)
{
    // The MAC index makes the duplicate check a hash lookup instead of a scan of m_filtered.
    std::unique_lock<std::mutex> filtered(m_filteredMutex);
    if (m_filteredByMac.contains(key))
        return;
    m_filtered.append(item);
    m_filteredByMac.insert(key, item);
    filtered.unlock();
    // Taken after the filtered mutex is released, per the lock order; the item is announced by the
    // next flush.
    std::unique_lock<std::mutex> queue(m_newFilteredMutex);
    m_newFiltered.append(item);
}

bool IpcDeviceLists::applyActivation(const quint8* mac, bool excludeFromFiltered)
{
    const quint64 key = macKey(mac);
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    ZvIpcInfoEx* item = m_allByMac.value(key);
    if (!item)
        return false;
    // Only the activation status changes; every other field keeps what the last answer gave it.
    item->setActiveStatus(1);
    emit updateIpcItem(item);
    if (!excludeFromFiltered)
        joinFiltered(key, item);
    return true;
}

bool IpcDeviceLists::applyModification(const ZvIpcInfo& record)
{
    // Unlike addOrUpdate, this skips the one-second check and the serial-number guard, and it
    // leaves the filtered list alone.
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    ZvIpcInfoEx* item = m_allByMac.value(macKey(record.mac));
    if (!item)
        return false;
    convertIpcInfo(&record, item);
    emit updateIpcItem(item);
    return true;
}

int IpcDeviceLists::indexOfAll(const QString& mac) const
{
    const quint64 key = macKey(mac);
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        // Compares packed keys rather than text. The index is the vector position, which shifts
        // when a sweep erases earlier items.
        if (macKey(m_all[i]->macBytes().data()) == key)
            return static_cast<int>(i);
    }
    return -1;
}

int IpcDeviceLists::indexOfFiltered(const QString& mac) const
{
    const quint64 key = macKey(mac);
    std::unique_lock<std::mutex> filtered(m_filteredMutex);
    for (int i = 0; i < m_filtered.size(); ++i) {
        if (macKey(m_filtered[i]->macBytes().data()) == key)
            return i;
    }
    return -1;
}

ZvIpcInfoEx* IpcDeviceLists::find(const QString& mac) const
{
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    return m_allByMac.value(macKey(mac));
}

QList<ZvIpcInfoEx*> IpcDeviceLists::allItems() const
{
    QList<ZvIpcInfoEx*> items;
    // Only the pointers are copied under the lock; the caller reads the items without it.
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    items.reserve(static_cast<int>(m_all.size()));
    for (const auto& item : m_all)
        items.append(item.get());
    return items;
}

QList<ZvIpcInfoEx*> IpcDeviceLists::filteredItems() const
{
    // A copy of its own: an implicitly shared one would be read here while a merge detaches it there.
    QList<ZvIpcInfoEx*> items;
    std::unique_lock<std::mutex> filtered(m_filteredMutex);
    items.reserve(m_filtered.size());
    for (ZvIpcInfoEx* item : qAsConst(m_filtered))
        items.append(item);
    return items;
}

int IpcDeviceLists::count() const
{
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    return static_cast<int>(m_all.size());
}

int IpcDeviceLists::filteredCount() const
{
    std::unique_lock<std::mutex> filtered(m_filteredMutex);
    return m_filtered.size();
}

void IpcDeviceLists::replay()
{
    // Raised before the lock is taken, so receivers empty their tables before any insert arrives.
    emit deleteAllIpcItem();
    // Held through both clears and the snapshot, so a concurrent merge cannot queue an item
    // between them and have it announced twice.
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    // Everything is announced now; what waited for the next flush would come a second time.
    {
        std::unique_lock<std::mutex> queue(m_newMutex);
        m_new.clear();
    }
    {
        std::unique_lock<std::mutex> queue(m_newFilteredMutex);
        m_newFiltered.clear();
    }
    QList<ZvIpcInfoEx*> items;
    items.reserve(int(m_all.size()));
    for (const auto& item : m_all)
        items.append(item.get());
    emit insertIpcItems(items);
    std::unique_lock<std::mutex> filtered(m_filteredMutex);
    // Copied and detached under the filtered mutex, so the emitted list shares no data with
    // m_filtered that a later merge could change.
    items = m_filtered;
    items.detach();
    filtered.unlock();
    emit insertFilterIpcItems(items);
}

void IpcDeviceLists::clear()
{
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    // The items move into a shared vector that is destroyed through this object's event queue,
    // after any queued signals that still carry them.
    auto owned = std::make_shared<std::vector<std::unique_ptr<ZvIpcInfoEx>>>(std::move(m_all));
    // A moved-from vector is valid but unspecified; clear() makes sure it is empty.
    m_all.clear();
    m_allByMac.clear();
    {
        std::unique_lock<std::mutex> queue(m_newMutex);
        m_new.clear();
    }
    {
        std::unique_lock<std::mutex> filtered(m_filteredMutex);
        m_filtered.clear();
        m_filteredByMac.clear();
    }
    {
        std::unique_lock<std::mutex> queue(m_newFilteredMutex);
        m_newFiltered.clear();
    }
    emit deleteAllIpcItem();
    QMetaObject::invokeMethod(
        this, [owned] { owned->clear(); }, Qt::QueuedConnection);
}

void IpcDeviceLists::startTimers()
{
    // Resetting the counter restarts the cycle, so the first 30-second sweep comes 300 ticks after
    // this call.
    m_ticks = 0;
    m_flushTimer.start();
    m_sweepTimer.start();
}

void IpcDeviceLists::stopTimers()
{
    m_flushTimer.stop();
    m_sweepTimer.stop();
}

void IpcDeviceLists::markRefreshed()
{
    m_afterRefresh = true;
}

void IpcDeviceLists::flush()
{
    // Each queue is swapped out under its mutex and emitted after the mutex is released, so merges
    // wait only for the swap; an empty queue raises nothing.
    QList<ZvIpcInfoEx*> batch;
    {
        std::unique_lock<std::mutex> queue(m_newMutex);
        batch.swap(m_new);
    }
    if (!batch.isEmpty())
        emit insertIpcItems(batch);
    QList<ZvIpcInfoEx*> filteredBatch;
    {
        std::unique_lock<std::mutex> queue(m_newFilteredMutex);
        filteredBatch.swap(m_newFiltered);
    }
    if (!filteredBatch.isEmpty())
        emit insertFilterIpcItems(filteredBatch);
}

void IpcDeviceLists::sweepTick()
{
    // Tick 300 runs the 30-second sweep and resets the counter. Ticks 50, 100, ... run the
    // 5-second sweep. After markRefreshed, the first multiple of 30 not taken by those runs the
    // 3-second sweep. Example: armed at tick 40, tick 50 runs Every5s, and tick 60 runs After3s
    // and resets the counter to 0.
    ++m_ticks;
    if (m_ticks % 300 == 0) {
        m_ticks = 0;
        sweep(Sweep::Every30s);
    } else if (m_ticks % 50 == 0) {
        sweep(Sweep::Every5s);
    } else if (m_ticks % 30 == 0 && m_afterRefresh) {
        m_afterRefresh = false;
        sweep(Sweep::After3s);
        // Restarting the timer puts the next tick 100 ms after this sweep; with the counter reset,
        // the 5- and 30-second sweeps are counted from here.
        if (m_sweepTimer.isActive())
            m_sweepTimer.start();
        m_ticks = 0;
    }
}

int IpcDeviceLists::lostThreshold() const
{
    // Compile mode 2 waits 120 s of silence instead of 64 s.
    return m_compileMode == 2 ? kLostThresholdCompileMode2 : kLostThreshold;
}

void IpcDeviceLists::sweep(Sweep kind)
{
    // Handles every camera silent for at least the threshold. Each one raises deleteIpcItem, plus
    // deleteIpcSearchItem except in the 5-second sweep. Those with keepFlag 0 are also taken out
    // of the vector, the index and the other lists. Example: with a threshold of 64 and now at
    // 1000, a camera last seen at 936 is handled, and one seen at 937 stays.
    const char* name = kind == Sweep::After3s ? "Check_3" : kind == Sweep::Every5s ? "Check_5" : "Check_30";
    const int period = kind == Sweep::After3s ? 3 : kind == Sweep::Every5s ? 5 : 30;
    // The after-refresh sweep uses 4 s whatever the compile mode.
    const int threshold = kind == Sweep::After3s ? kAfterRefreshThreshold : lostThreshold();
    const qint32 now = secondsOf(m_clock);

    emit sweepStarted();
    std::unique_lock<std::recursive_mutex> all(m_allMutex);
    // Items taken out stay alive here until the posted event destroys them.
    auto retired = std::make_shared<std::vector<std::unique_ptr<ZvIpcInfoEx>>>();
    QSet<ZvIpcInfoEx*> gone;
    // From the last item to the first, so that the signals come in the order the lists were walked.
    for (auto it = m_all.rbegin(); it != m_all.rend(); ++it) {
        ZvIpcInfoEx* item = it->get();
        const int age = now - item->lastSeen();
        if (age < threshold)
            continue;
        const int keep = item->keepFlag();
        const QByteArray mac = item->mac().toLatin1();
        zvPrint(QString::asprintf("%s Disconnect IPC:%s %ds flag:%d", name, mac.constData(), age, keep));
        if (kind != Sweep::Every5s)
            emit deleteIpcSearchItem(item);
        emit deleteIpcItem(item);
        // A kept camera stays in every list and index, and each later sweep signals it again while
        // it stays silent.
        if (keep != 0)
            continue;
        m_allByMac.remove(macKey(item->macBytes().data()));
        gone.insert(item);
        zvPrint(QString::asprintf("Delete One Timeout Ipc by check per %ds: %s.", period, mac.constData()));
        // The move leaves a null slot behind, so the reverse iterator stays valid; all null slots
        // are erased in one pass after the loop.
        retired->push_back(std::move(*it));
    }
    if (!retired->empty()) {
        m_all.erase(std::remove(m_all.begin(), m_all.end(), nullptr), m_all.end());
        // Called with the all-cameras mutex held, which comes first in the lock order.
        removeFromOtherLists(gone);
        // Destroyed behind every signal already posted for these items.
        QMetaObject::invokeMethod(
            this, [retired] { retired->clear(); }, Qt::QueuedConnection);
    }
    // sweepFinished is raised after the lock is released, just as sweepStarted came before it was
    // taken.
    all.unlock();
    emit sweepFinished();
}

void IpcDeviceLists::removeFromOtherLists(const QSet<ZvIpcInfoEx*>& gone)
{
    // One pass over each list, however many cameras a sweep loses at once.
    const auto isGone = [&gone](ZvIpcInfoEx* item) { return gone.contains(item); };
    {
        // Each inner mutex is taken in turn, never two at once. The items are dropped from the
        // filtered list, its index and both queues.
        std::unique_lock<std::mutex> filtered(m_filteredMutex);
        m_filtered.erase(std::remove_if(m_filtered.begin(), m_filtered.end(), isGone), m_filtered.end());
        for (ZvIpcInfoEx* item : gone)
            m_filteredByMac.remove(macKey(item->macBytes().data()));
    }
    // A lost camera that was never announced must not be announced after its removal.
    {
        std::unique_lock<std::mutex> queue(m_newMutex);
        m_new.erase(std::remove_if(m_new.begin(), m_new.end(), isGone), m_new.end());
    }
    std::unique_lock<std::mutex> queue(m_newFilteredMutex);
    m_newFiltered.erase(std::remove_if(m_newFiltered.begin(), m_newFiltered.end(), isGone),
                        m_newFiltered.end());
}
