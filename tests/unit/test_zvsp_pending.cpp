// Pending requests: time-outs after 15 to 16 seconds, one end per request, nothing lost when the 128
// slots are full, and the engine's matching of answers to requests. Time comes from a manual clock.
#include "base/Clock.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/codec/ZvspSearchAnswer.h"
#include "discovery/engine/CZvsp.h"
#include "discovery/engine/ZvspPendingTable.h"
#include "discovery/records/ZvMac.h"

#include <QElapsedTimer>
#include <QThread>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>

namespace {

const quint8 kAdapter[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};

ZvIpcInfo request(int index, qint32 kind = ZvIpcInfo::RawModify)
{
    ZvIpcInfo info;
    const quint8 mac[6] = {
        0xaa, 0xbb, 0xcc, 0x00, static_cast<quint8>(index >> 8), static_cast<quint8>(index)};
    std::memcpy(info.mac, mac, 6);
    info.requestKind = kind;
    ZvText::copy(info.userName, QStringLiteral("admin"));
    ZvText::copy(info.password, QStringLiteral("Admin12345"));
    ZvText::copy(info.ipv4Address, QStringLiteral("198.18.0.99"));
    return info;
}

// Sent at a given millisecond of its wall-clock second; checked after an elapsed time -> timed out or
// not. The second it was sent in does not matter.
TEST(PendingTest, RequestsTimeOutAfterFifteenSeconds)
{
    struct Case
    {
        qint64 sentIntoSecondMs;
        qint64 elapsedMs;
        bool timedOut;
    };
    const Case cases[] = {{0, 14999, false},   {0, 15000, true},   {999, 14001, false},
                          {999, 14999, false}, {999, 15000, true}, {500, 15999, true}};
    for (const Case& c : cases) {
        ManualClock clock(0, 1'800'000'000);
        clock.advance(c.sentIntoSecondMs);
        ZvspPendingTables tables;
        ZvspPendingTable& table = tables.cameras;
        table.add(request(1), clock.wallSeconds(), clock.nowMs());
        clock.advance(c.elapsedMs);
        const QVector<ZvIpcInfo> expired = table.takeExpired(clock.nowMs());
        ASSERT_EQ(expired.size(), c.timedOut ? 1 : 0) << c.sentIntoSecondMs << " + " << c.elapsedMs;
        if (c.timedOut) {
            EXPECT_EQ(expired[0].result, ZvIpcInfo::TimedOut);
            EXPECT_TRUE(ZvMac::equal(expired[0].mac, request(1).mac));
            EXPECT_EQ(table.waiting(), 0);
        }
    }
}

TEST(PendingTest, SameRequestOnSeveralAdaptersIsOneRequest)
{
    ZvspPendingTables tables;
    ZvspPendingTable& table = tables.cameras;
    table.add(request(1), 100, 1000);
    table.add(request(1), 100, 1000);
    table.add(request(1, ZvIpcInfo::Challenge), 100, 1000);
    EXPECT_EQ(table.waiting(), 2);
    EXPECT_EQ(table.takeExpired(16000).size(), 2);
}

TEST(PendingTest, FullTableLosesNoRequest)
{
    ZvspPendingTables tables;
    ZvspPendingTable& table = tables.cameras;
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(table.add(request(i), 100, 1000), i < ZvspPendingTable::kSlots) << i;
    EXPECT_EQ(table.waiting(), 200);

    ZvIpcInfo matched;
    EXPECT_TRUE(table.take(request(150).mac, &matched)); // waiting beyond the slots, answered
    EXPECT_TRUE(table.take(request(3).mac, &matched));
    EXPECT_FALSE(table.take(request(3).mac, &matched)); // a second answer finds nothing
    EXPECT_EQ(table.takeExpired(15999).size(), 0);
    EXPECT_EQ(table.takeExpired(16000).size(), 198);
    EXPECT_EQ(table.waiting(), 0);

    ZvspNvrPendingTable& nvr = tables.nvrs;
    for (int i = 0; i < 130; ++i)
        nvr.add(ZvspNvrKind::Activate, ZvMac::toColonLower(request(i).mac), 100, 1000);
    EXPECT_TRUE(nvr.take(ZvMac::toDisplay(request(129).mac))); // compared in upper case
    EXPECT_EQ(nvr.takeExpired(16000).size(), 129);
}

// One engine on an in-memory segment: what it sends, how answers and time-outs reach its sink. The
// test registers each request as the engine's owner does. Its own checker thread reports the time-outs
// once the manual clock has moved.
struct Engine : ZvspAnswerSink
{
    ManualClock clock{0, 1'800'000'000};
    MemoryCaptureNetwork network;
    ZvspFixedAdapterTable table;
    ZvspPendingTables pending;
    CZvsp zvsp{clock, network, table, pending};
    std::mutex mutex;
    QVector<ZvspSearchRecord> records;
    QVector<int> events;

    void onZvspAnswer(const ZvspAnswer& answer, int) override
    {
        std::lock_guard<std::mutex> locker(mutex);
        events.append(static_cast<int>(answer.event));
        records.append(answer.record);
    }

    void registerRequest(const ZvIpcInfo& request, bool raw = true)
    {
        ZvIpcInfo entry = request;
        entry.rawPath = raw ? 1 : 0;
        pending.cameras.add(entry, clock.wallSeconds(), clock.nowMs());
    }

    // The events so far, after waiting until there are count of them (or a second has passed) and then
    // a little more, so that a surplus would show.
    QVector<int> eventsAfter(int count)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1000 && codes().size() < count)
            QThread::msleep(10);
        QThread::msleep(150);
        return codes();
    }
    // A copy of its own: a copy sharing the list would still be read after the lock is released, while
    // the engine's thread appends in place (Qt's detach check does not order the two).
    QVector<int> codes()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return QVector<int>(events.cbegin(), events.cend());
    }
    ZvspSearchRecord record(int index)
    {
        std::lock_guard<std::mutex> locker(mutex);
        return records.value(index);
    }

    Engine()
    {
        zvsp.setAdapterName("eth0");
        zvsp.setAdapterMac(kAdapter);
        zvsp.setFilter(ZvspCaptureFilter::forAdapter(kAdapter).toLatin1().constData());
        EXPECT_EQ(zvsp.open(), 0);
        EXPECT_EQ(zvsp.start(*this, 0), 0);
    }
    ~Engine() override { zvsp.stop(); }
};

TEST(PendingTest, EngineReportsAnswerOnceAndTimeoutOnce)
{
    Engine e;
    e.registerRequest(request(1));
    e.registerRequest(request(2));
    ASSERT_EQ(e.zvsp.modifyIpc(request(1)), 0);
    ASSERT_EQ(e.zvsp.modifyIpc(request(2)), 0);
    EXPECT_EQ(e.network.sentFrames().size(), 2);

    // The answer of camera 1, handed to the engine as its capture loop would.
    ZvIpcInfo device = request(1);
    const QByteArray legacy = ZvspSearchAnswer::buildLegacy(device, ZvspSearchAnswer::ListContext::Modify);
    const QByteArray answer = ZvspFrames::modifyAnswer(device.mac, kAdapter, 1, legacy);
    e.zvsp.handleFrame(answer.constData(), static_cast<std::size_t>(answer.size()));
    e.zvsp.handleFrame(answer.constData(), static_cast<std::size_t>(answer.size())); // a late copy
    ASSERT_EQ(e.codes(), QVector<int>{3});
    EXPECT_EQ(e.record(0).result, 0);

    e.clock.advance(14999);
    EXPECT_EQ(e.eventsAfter(2).size(), 1);
    e.clock.advance(1);
    ASSERT_EQ(e.eventsAfter(2), (QVector<int>{3, 3}));
    EXPECT_EQ(e.record(1).result, ZvIpcInfo::TimedOut);
    EXPECT_TRUE(ZvMac::equal(e.record(1).mac, request(2).mac));
}

TEST(PendingTest, ChallengeKindsTimeOutWithTheirEventCodes)
{
    Engine e;
    const ZvspDocuments::ChallengeKind kinds[] = {ZvspDocuments::ChallengeKind::Challenge,
                                                  ZvspDocuments::ChallengeKind::SetSqaChallenge,
                                                  ZvspDocuments::ChallengeKind::QaChallenge};
    const qint32 requestKinds[] = {ZvIpcInfo::Challenge, ZvIpcInfo::SetSqaChallenge, ZvIpcInfo::QaChallenge};
    for (int i = 0; i < 3; ++i) {
        e.registerRequest(request(5 + i, requestKinds[i]));
        ASSERT_EQ(e.zvsp.sendChallenge(request(5 + i).mac, QStringLiteral("key"), kinds[i], false, true), 0);
    }
    e.clock.advance(15000);
    QVector<int> codes = e.eventsAfter(3);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QVector<int>{7, 9, 11}));
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(e.record(i).rawPath, 1);

    // A raw send that fails is reported to the caller, who then withdraws the request.
    e.network.setSendFails(true);
    EXPECT_EQ(e.zvsp.sendChallenge(request(5).mac, QStringLiteral("key"),
                                   ZvspDocuments::ChallengeKind::Challenge, false, true),
              -1);
}

} // namespace
