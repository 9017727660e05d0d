// The camera lists: merge, one-second rule, filtered list, flush and lost-device sweeps, driven by a
// manual clock and by stepping the timers' work by hand.
#include "base/Clock.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

ZvIpcInfo camera(int index, int active = 1)
{
    ZvIpcInfo record;
    const quint8 mac[6] = {
        0xaa, 0xbb, 0xcc, 0x00, static_cast<quint8>(index >> 8), static_cast<quint8>(index)};
    std::copy(mac, mac + 6, record.mac);
    record.activeStatus = active;
    ZvText::copy(record.ipv4Address, QStringLiteral("198.18.0.%1").arg(index % 250 + 1));
    return record;
}

QString macOf(int index)
{
    return ZvMac::toDisplay(camera(index).mac);
}

// Everything the lists raised, in order of arrival.
struct Raised
{
    QVector<ZvIpcInfoEx*> inserted, filteredInserted, updated, filteredUpdated, filteredDeleted,
        searchDeleted, deleted;
    int deletedAll = 0;
    int insertBatches = 0;

    explicit Raised(IpcDeviceLists& lists)
    {
        const auto into = [&](QVector<ZvIpcInfoEx*>& list) {
            return [&list](ZvIpcInfoEx* item) { list.append(item); };
        };
        QObject::connect(&lists, &IpcDeviceLists::insertIpcItems, &m_context,
                         [this](const QList<ZvIpcInfoEx*>& items) {
                             ++insertBatches;
                             for (ZvIpcInfoEx* item : items)
                                 inserted.append(item);
                         });
        QObject::connect(&lists, &IpcDeviceLists::insertFilterIpcItems, &m_context,
                         [this](const QList<ZvIpcInfoEx*>& items) {
                             for (ZvIpcInfoEx* item : items)
                                 filteredInserted.append(item);
                         });
        QObject::connect(&lists, &IpcDeviceLists::deleteFilterIpcItem, &m_context, into(filteredDeleted));
        QObject::connect(&lists, &IpcDeviceLists::updateIpcItem, &m_context, into(updated));
        QObject::connect(&lists, &IpcDeviceLists::updateFilterIpcItem, &m_context, into(filteredUpdated));
        QObject::connect(&lists, &IpcDeviceLists::deleteIpcSearchItem, &m_context, into(searchDeleted));
        QObject::connect(&lists, &IpcDeviceLists::deleteIpcItem, &m_context, into(deleted));
        QObject::connect(&lists, &IpcDeviceLists::deleteAllIpcItem, &m_context, [this] { ++deletedAll; });
    }

private:
    QObject m_context;
};

struct Lists
{
    ManualClock clock;
    IpcDeviceLists lists;
    explicit Lists(int compileMode = 0) : lists(clock, compileMode) {}

    // A refresh: the short sweep is armed and the tick counter starts over.
    void refresh()
    {
        lists.markRefreshed();
        lists.startTimers();
        lists.stopTimers();
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            lists.sweepTick();
    }
};

TEST(DeviceListsTest, AnswersWithinOneSecondMakeOneInsertion)
{
    Lists t;
    Raised raised(t.lists);
    const auto& inserted = raised.inserted;
    const auto& updated = raised.updated;
    t.lists.addOrUpdate(camera(1), false);
    t.clock.advance(900);
    t.lists.addOrUpdate(camera(1), false); // the UDP twin of the raw answer
    t.lists.flush();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(updated.count(), 0);

    t.clock.advance(100); // the next second
    ZvIpcInfo renamed = camera(1);
    ZvText::copy(renamed.deviceName, QStringLiteral("renamed"));
    t.lists.addOrUpdate(renamed, false);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.at(0)->deviceName(), QLatin1String("renamed"));
    t.lists.flush();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(t.lists.count(), 1);
}

// Last-seen times follow the monotonic clock: a wall clock stepped back does not freeze updates, and
// one that jumps forward (suspend, time sync) does not make every camera look silent.
TEST(DeviceListsTest, WallClockStepsDoNotAffectLastSeen)
{
    Lists t;
    Raised raised(t.lists);
    t.lists.addOrUpdate(camera(1), false);
    t.clock.stepWall(-3600);
    t.clock.advance(1000);
    t.lists.addOrUpdate(camera(1), false);
    EXPECT_EQ(raised.updated.count(), 1);

    t.clock.stepWall(7200);
    t.ticks(300); // the 5 s and the 30 s sweeps
    EXPECT_TRUE(raised.deleted.isEmpty());
    EXPECT_EQ(t.lists.count(), 1);
}

TEST(DeviceListsTest, AFlushAnnouncesItsCamerasInOneSignal)
{
    Lists t;
    Raised raised(t.lists);
    for (int i = 0; i < 40; ++i)
        t.lists.addOrUpdate(camera(i), false);
    t.lists.flush();
    EXPECT_EQ(raised.insertBatches, 1);
    ASSERT_EQ(raised.inserted.count(), 40);
    EXPECT_EQ(raised.inserted.first()->mac(), macOf(0)) << "in order of discovery";
    EXPECT_EQ(raised.filteredInserted.count(), 40);
    t.lists.flush(); // nothing new: nothing announced
    EXPECT_EQ(raised.insertBatches, 1);
}

TEST(DeviceListsTest, AnAnswerWithoutASerialKeepsTheKnownOne)
{
    Lists t;
    ZvIpcInfo full = camera(1);
    ZvText::copy(full.serialNumber, QStringLiteral("KX0000000042"));
    t.lists.addOrUpdate(full, false);
    t.clock.advance(1000);
    ZvIpcInfo renamed = camera(1);
    ZvText::copy(renamed.deviceName, QStringLiteral("renamed"));
    t.lists.addOrUpdate(renamed, false);
    const ZvIpcInfoEx* item = t.lists.find(macOf(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->deviceName(), QStringLiteral("renamed"));
    EXPECT_EQ(item->serialNumber(), QStringLiteral("KX0000000042"));
}

TEST(DeviceListsTest, MacMatchingIgnoresCase)
{
    Lists t;
    t.lists.addOrUpdate(camera(0x2a), false);
    EXPECT_EQ(t.lists.indexOfAll(QStringLiteral("aa:bb:cc:00:00:2a")), 0);
    EXPECT_EQ(t.lists.indexOfFiltered(QStringLiteral("AA:BB:CC:00:00:2A")), 0);
    EXPECT_EQ(t.lists.indexOfAll(QStringLiteral("AA:BB:CC:00:00:2B")), -1);
}

TEST(DeviceListsTest, ExcludedAnswerLeavesOnlyTheFilteredList)
{
    Lists t;
    Raised raised(t.lists);
    const auto& filteredInserted = raised.filteredInserted;
    const auto& filteredUpdated = raised.filteredUpdated;
    const auto& deleted = raised.deleted;
    t.lists.addOrUpdate(camera(1), false);
    t.clock.advance(1000);
    t.lists.addOrUpdate(camera(1), false);
    EXPECT_EQ(filteredUpdated.count(), 1);

    // Not activated any more: out of the filtered list before it was even announced there. Leaving
    // the filtered list is not falling silent: the full table must keep the camera.
    t.clock.advance(1000);
    t.lists.addOrUpdate(camera(1, 0), true);
    EXPECT_EQ(raised.filteredDeleted.count(), 1);
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(t.lists.filteredCount(), 0);
    EXPECT_EQ(t.lists.count(), 1);
    t.lists.flush();
    EXPECT_EQ(filteredInserted.count(), 0);

    // Activated again: back in, announced with the next flush.
    t.clock.advance(1000);
    t.lists.addOrUpdate(camera(1), false);
    t.lists.flush();
    EXPECT_EQ(filteredInserted.count(), 1);
    EXPECT_EQ(t.lists.filteredCount(), 1);
}

// Thresholds of the three sweeps: (compile mode, seconds of silence, sweep reached by ticks since the
// refresh, whether the short sweep is armed) -> removed, and with which signals.
struct SweepCase
{
    const char* name;
    int compileMode;
    int silentSeconds;
    int ticks;
    bool afterRefresh;
    bool removed;
    bool searchTableToo; // deleteIpcSearchItem as well as deleteIpcItem
};

class SweepThresholds : public ::testing::TestWithParam<SweepCase>
{
};

TEST_P(SweepThresholds, RemoveSilentCamerasAtTheirThreshold)
{
    const SweepCase c = GetParam();
    Lists t(c.compileMode);
    t.lists.addOrUpdate(camera(1), false);
    t.lists.addOrUpdate(camera(2), false);
    // Silent for a second less than the case until the last tick; camera 2 keeps answering.
    t.clock.advance((c.silentSeconds - 1) * 1000LL);
    t.lists.addOrUpdate(camera(2), false);
    if (c.afterRefresh)
        t.refresh();
    else
        t.lists.startTimers(), t.lists.stopTimers();
    t.ticks(c.ticks - 1);
    t.clock.advance(1000);
    t.lists.addOrUpdate(camera(2), false);
    Raised raised(t.lists);
    const auto& searchDeleted = raised.searchDeleted;
    const auto& deleted = raised.deleted;
    const auto& inserted = raised.inserted;
    t.ticks(1);
    EXPECT_EQ(deleted.count(), c.removed ? 1 : 0);
    EXPECT_EQ(searchDeleted.count(), c.removed && c.searchTableToo ? 1 : 0);
    EXPECT_EQ(t.lists.count(), c.removed ? 1 : 2);
    EXPECT_EQ(t.lists.indexOfFiltered(macOf(1)), c.removed ? -1 : 0);
    // A camera lost before its first announcement is never announced.
    t.lists.flush();
    EXPECT_EQ(inserted.count(), c.removed ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceListsTest, SweepThresholds,
    ::testing::Values(SweepCase{"ThreeSecondsAfterRefreshSilentFor4", 0, 4, 30, true, true, true},
                      SweepCase{"ThreeSecondsAfterRefreshSilentFor3", 0, 3, 30, true, false, false},
                      SweepCase{"NoShortSweepWithoutRefresh", 0, 10, 30, false, false, false},
                      SweepCase{"FiveSecondSweepAt64", 0, 64, 50, false, true, false},
                      SweepCase{"FiveSecondSweepAt63", 0, 63, 50, false, false, false},
                      SweepCase{"ThirtySecondSweepAt64", 0, 64, 300, false, true, true},
                      SweepCase{"CompileMode2KeepsAt119", 2, 119, 300, false, false, false},
                      SweepCase{"CompileMode2RemovesAt120", 2, 120, 300, false, true, true}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

// The periods in milliseconds: the timers as they run, and each sweep's period counted in timer ticks
// on the manual clock.
TEST(DeviceListsTest, FlushAndSweepPeriods)
{
    Lists t;
    t.lists.startTimers();
    EXPECT_EQ(t.lists.flushIntervalMs(), 1500);
    const int tickMs = t.lists.sweepIntervalMs();
    EXPECT_EQ(tickMs, 100);
    t.lists.stopTimers();

    // Milliseconds from a restart of the timers to the first sweep that removes a long-silent camera
    // (deleteIpcItem), and whether deleteIpcSearchItem came with it.
    const auto firstSweep = [&](bool afterRefresh, bool& searchTableToo) {
        Lists lists;
        lists.lists.addOrUpdate(camera(1), false);
        lists.clock.advance(200 * 1000);
        if (afterRefresh)
            lists.refresh();
        else
            lists.lists.startTimers(), lists.lists.stopTimers();
        Raised raised(lists.lists);
        qint64 elapsed = 0;
        while (raised.deleted.isEmpty() && elapsed < 60 * 1000) {
            lists.clock.advance(tickMs);
            elapsed += tickMs;
            lists.ticks(1);
        }
        searchTableToo = !raised.searchDeleted.isEmpty();
        return elapsed;
    };
    bool searchTableToo = false;
    EXPECT_EQ(firstSweep(true, searchTableToo), 3000);
    EXPECT_TRUE(searchTableToo);
    EXPECT_EQ(firstSweep(false, searchTableToo), 5000);
    EXPECT_FALSE(searchTableToo);

    // The 30-second sweep also clears the search table; the 5-second sweeps in between do not.
    Lists kept;
    kept.lists.addOrUpdate(camera(1), false);
    kept.lists.find(macOf(1))->setKeepFlag(1);
    kept.clock.advance(200 * 1000);
    kept.lists.startTimers();
    kept.lists.stopTimers();
    Raised raised(kept.lists);
    QVector<int> searchSweepsAtMs;
    for (int ms = tickMs; ms <= 60 * 1000; ms += tickMs) {
        const int before = raised.searchDeleted.count();
        kept.ticks(1);
        if (raised.searchDeleted.count() > before)
            searchSweepsAtMs.append(ms);
    }
    EXPECT_EQ(searchSweepsAtMs, QVector<int>({30 * 1000, 60 * 1000}));
    EXPECT_EQ(raised.deleted.count(), 12); // every 5 s for 60 s
}

TEST(DeviceListsTest, ShortSweepRunsOncePerRefresh)
{
    Lists t;
    t.lists.addOrUpdate(camera(1), false);
    t.refresh();
    t.ticks(30);
    t.clock.advance(5000);
    Raised raised(t.lists);
    const auto& deleted = raised.deleted;
    t.ticks(30); // a multiple of 30 again, but the short sweep is spent
    EXPECT_EQ(deleted.count(), 0);
    t.refresh();
    t.ticks(30);
    EXPECT_EQ(deleted.count(), 1);
}

TEST(DeviceListsTest, KeptCameraIsSignalledButStaysListed)
{
    Lists t;
    t.lists.addOrUpdate(camera(1), false);
    t.lists.find(macOf(1))->setKeepFlag(1);
    t.clock.advance(64000);
    Raised raised(t.lists);
    const auto& deleted = raised.deleted;
    t.ticks(50);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(t.lists.count(), 1);
}

// A queued signal posted before a sweep still meets a living item: items die behind the event queue.
TEST(DeviceListsTest, QueuedSignalsNeverCarryADestroyedItem)
{
    Lists t;
    QString seenMac;
    QObject receiver;
    QObject::connect(
        &t.lists, &IpcDeviceLists::updateIpcItem, &receiver,
        [&](ZvIpcInfoEx* item) { seenMac = item->mac(); }, Qt::QueuedConnection);
    t.lists.addOrUpdate(camera(1), false);
    t.clock.advance(1000);
    t.lists.addOrUpdate(camera(1), false); // update posted
    t.clock.advance(64000);
    t.ticks(50); // swept and destroyed after the posted update
    EXPECT_EQ(t.lists.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(seenMac, macOf(1));
}

TEST(DeviceListsTest, ReplayAndClear)
{
    Lists t;
    t.lists.addOrUpdate(camera(1), false);
    t.lists.addOrUpdate(camera(2, 0), true);
    Raised raised(t.lists);
    const auto& inserted = raised.inserted;
    const auto& filtered = raised.filteredInserted;
    t.lists.replay();
    EXPECT_EQ(raised.deletedAll, 1);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(filtered.count(), 1);
    t.lists.clear();
    EXPECT_EQ(raised.deletedAll, 2);
    EXPECT_EQ(t.lists.count(), 0);
    t.lists.flush();
    EXPECT_EQ(inserted.count(), 2);
    QCoreApplication::processEvents();
}

// The debug lines written while alive.
class LogLines
{
public:
    LogLines() { s_lines = &m_lines, m_previous = qInstallMessageHandler(&LogLines::collect); }
    ~LogLines() { qInstallMessageHandler(m_previous), s_lines = nullptr; }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    int countContaining(const QString& text) const { return m_lines.filter(text).size(); }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_lines)
            s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// A host that answers with a fresh MAC in every frame fills the list only up to its limit: cameras
// already listed stay and keep updating, further ones are dropped and counted, the log says so once per
// ten seconds, and room made by the sweeps is used again.
TEST(DeviceListsTest, FullListDropsNewCamerasAndKeepsListedOnes)
{
    Lists t;
    EXPECT_EQ(t.lists.maxDevices(), 65536);
    t.lists.setMaxDevices(3);
    LogLines log;
    for (int i = 0; i < 1000; ++i)
        t.lists.addOrUpdate(camera(i), false);
    EXPECT_EQ(t.lists.count(), 3);
    EXPECT_EQ(t.lists.filteredCount(), 3);
    EXPECT_EQ(t.lists.droppedDevices(), 997);
    EXPECT_EQ(log.countContaining(QStringLiteral("Camera list full at 3 devices")), 1);

    t.clock.advance(9999);
    t.lists.addOrUpdate(camera(1000), false);
    EXPECT_EQ(log.countContaining(QStringLiteral("Camera list full")), 1);
    t.clock.advance(1);
    t.lists.addOrUpdate(camera(1001), false);
    EXPECT_EQ(log.countContaining(
                  QStringLiteral("full at 3 devices: 998 answers from new devices dropped (999 in all)")),
              1);

    Raised raised(t.lists);
    t.lists.addOrUpdate(camera(0), false);
    EXPECT_EQ(raised.updated.count(), 1);
    // Cameras 1 and 2 fall silent and are swept; the room goes to the next new camera.
    t.clock.advance(60 * 1000);
    t.lists.addOrUpdate(camera(0), false);
    t.ticks(50);
    EXPECT_EQ(t.lists.count(), 1);
    t.lists.addOrUpdate(camera(2000), false);
    EXPECT_NE(t.lists.find(macOf(2000)), nullptr);
}

TEST(DeviceListsTest, ListLimitSetting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    EXPECT_EQ(DeviceListCap::configuredMax(path), 65536);
    struct Case
    {
        const char* value;
        int expected;
    };
    for (const Case& c : {Case{"1000", 1000}, Case{"0", 65536}, Case{"-5", 65536}, Case{"many", 65536}}) {
        ASSERT_TRUE(TestSupport::writeFile(path, QByteArray("[Discovery]\nMAXDEVICES=") + c.value + "\n"));
        EXPECT_EQ(DeviceListCap::configuredMax(path), c.expected) << c.value;
    }
}

// Discovery threads merge while the owner thread flushes, sweeps, replays and clears: the lock order
// (all-cameras list first, then one queue) holds and nothing is lost or doubled. Run under
// ThreadSanitizer to check the order.
TEST(DeviceListsTest, ConcurrentMergesKeepTheListsConsistent)
{
    Lists t;
    QHash<ZvIpcInfoEx*, int> announced;
    QObject::connect(&t.lists, &IpcDeviceLists::insertIpcItems, [&](const QList<ZvIpcInfoEx*>& items) {
        for (ZvIpcInfoEx* item : items)
            ++announced[item];
    });
    QObject::connect(&t.lists, &IpcDeviceLists::deleteAllIpcItem, [&] { announced.clear(); });
    std::atomic<bool> running{true};
    std::vector<std::thread> engines;
    for (int e = 0; e < 4; ++e) {
        engines.emplace_back([&, e] {
            int round = 0;
            while (running) {
                for (int i = 0; i < 200; ++i)
                    t.lists.addOrUpdate(camera(i, (i + round + e) % 3 ? 1 : 0), (i + round) % 4 == 0);
                ++round;
            }
        });
    }
    for (int step = 0; step < 200; ++step) {
        t.clock.advance(100); // slower than the sweeps' threshold: nothing is lost while merging
        t.lists.flush();
        t.lists.sweepTick();
        for (ZvIpcInfoEx* item : t.lists.filteredItems())
            item->mac();
        if (step % 50 == 0)
            t.lists.replay();
        if (step == 120)
            t.lists.clear();
        QCoreApplication::processEvents();
    }
    running = false;
    for (std::thread& engine : engines)
        engine.join();
    // Whatever the threads managed after the clear, one more round must complete the list, not double it.
    t.clock.advance(1000);
    for (int i = 0; i < 200; ++i)
        t.lists.addOrUpdate(camera(i), false);
    t.lists.flush();
    EXPECT_EQ(t.lists.count(), 200);
    for (int count : qAsConst(announced))
        EXPECT_EQ(count, 1);
    EXPECT_EQ(announced.size(), 200);
}

} // namespace
