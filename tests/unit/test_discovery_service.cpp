// The discovery service on an in-memory segment with several adapters: every request ends exactly
// once whatever happens on each adapter, a successful activation shows in the lists at once, and each
// refresh searches in a short burst on the injected clock.
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/codec/ZvspSearchAnswer.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvIpcInfoEx.h"
#include "discovery/records/ZvMac.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVector>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

const quint8 kDevice[6] = {0xaa, 0xbb, 0xcc, 0x00, 0x00, 0x01};
const QString kDeviceText = QStringLiteral("aa:bb:cc:00:00:01");

QString adapterName(int index)
{
    return QStringLiteral("eth%1").arg(index);
}

// Generous: it only runs out when the test fails, and sanitizer builds on a busy machine are slow.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

// Lets queued signals and engine threads run for a while, so that a surplus event would show.
void settle()
{
    waitFor([] { return false; }, 200);
}

// The camera's answer to a challenge or activation frame, addressed to the adapter that sent it.
QList<QByteArray> deviceAnswers(const QByteArray& frame, int activateStatus)
{
    ZvspFrames::Frame parsed;
    if (!ZvspFrames::parse(frame.constData(), static_cast<std::size_t>(frame.size()), parsed))
        return {};
    const int command = parsed.command;
    if (command != ZvspFrames::ChallengeRequest && command != ZvspFrames::ActivateRequest)
        return {};
    ZvspDocument request;
    const QByteArray text(parsed.payload, static_cast<int>(qstrnlen(parsed.payload, parsed.payloadSize)));
    if (!ZvspDocuments::parseXml(text.constData(), static_cast<std::size_t>(text.size() - 2), request))
        return {};
    const QString id = request.value(QLatin1String("Id"));
    const ZvspDocument reply =
        command == ZvspFrames::ChallengeRequest
            ? ZvspDocuments::challengeReply(id, QStringLiteral("challenge"), kDeviceText, 1,
                                            QStringLiteral("K1"), QStringLiteral("c2VjcmV0"),
                                            QStringLiteral("198.18.0.9"), false)
            : ZvspDocuments::activationReply(id, QStringLiteral("activate"), kDeviceText, activateStatus,
                                             QStringLiteral("198.18.0.9"), false);
    const int answer =
        command == ZvspFrames::ChallengeRequest ? ZvspFrames::ChallengeAnswer : ZvspFrames::ActivateAnswer;
    return {ZvspFrames::build(parsed.sourceMac, kDevice, answer, ZvspDocuments::replyDatagram(reply))};
}

// A PC with `adapters` adapters on one in-memory segment, without IPv4 addresses (so nothing leaves
// the process), and a manual clock.
struct Lan
{
    ManualClock clock{0, 1'800'000'000};
    MemoryCaptureNetwork network;
    ZvspFixedAdapterTable table;
    DiscoveryService service{clock, 0};
    QVector<ZvspCameraEvent> events;

    explicit Lan(int adapters)
    {
        for (int i = 0; i < adapters; ++i) {
            ZvspAdapterTableEntry entry;
            entry.name = adapterName(i).toLatin1();
            const quint8 mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<quint8>(0x10 + i)};
            std::memcpy(entry.hardwareAddress, mac, 6);
            table.entries.append(entry);
        }
        service.setPlatform(network, table);
        service.setFilterMode(1);
        // Received on this thread, as the program's pages receive it: the engines emit on their own.
        QObject::connect(&service, &DiscoveryService::ipcActivationEvent, &service,
                         [this](const ZvspCameraEvent& event) { events.append(event); });
        service.start();
    }
    ~Lan() { service.stop(); }

    int searchFrames() const
    {
        int count = 0;
        for (const QByteArray& frame : network.sentFrames())
            count += frame.size() > 19 && frame.at(19) == ZvspFrames::SearchRequest ? 1 : 0;
        return count;
    }
};

// Three adapters, one of which cannot send: the challenge still ends exactly once, by its answer or
// by one time-out, whichever adapter fails.
TEST(DiscoveryServiceTest, RequestOnSeveralAdaptersEndsOnceWhenOneCannotSend)
{
    for (int failing = 0; failing < 3; ++failing) {
        for (const bool answered : {false, true}) {
            SCOPED_TRACE(QStringLiteral("failing %1 answered %2").arg(failing).arg(answered).toStdString());
            Lan lan(3);
            lan.network.failSends(adapterName(failing));
            if (answered)
                lan.network.setResponder(
                    [](const QString&, const QByteArray& frame) { return deviceAnswers(frame, 1); });
            ASSERT_EQ(lan.service.sendChallenge(kDevice, QStringLiteral("key"),
                                                ZvspDocuments::ChallengeKind::Challenge, false, true),
                      0);
            if (!answered)
                lan.clock.advance(15000);
            ASSERT_TRUE(waitFor([&] { return !lan.events.isEmpty(); }));
            settle();
            ASSERT_EQ(lan.events.size(), 1);
            EXPECT_EQ(lan.events[0].record.result, answered ? ZvIpcInfo::Success : ZvIpcInfo::TimedOut);
        }
    }
    // The recorders' requests follow the same rule.
    Lan recorders(3);
    recorders.network.failSends(adapterName(2));
    QVector<int> nvrResults;
    QObject::connect(
        &recorders.service, &DiscoveryService::nvrResult, &recorders.service,
        [&](int, int result, const QString&, const QString&, const QString&) { nvrResults.append(result); });
    ASSERT_EQ(recorders.service.sendChallenge(kDevice, QStringLiteral("key"),
                                              ZvspDocuments::ChallengeKind::Challenge, true, true),
              0);
    recorders.clock.advance(15000);
    ASSERT_TRUE(waitFor([&] { return !nvrResults.isEmpty(); }));
    settle();
    EXPECT_EQ(nvrResults, QVector<int>{ZvIpcInfo::TimedOut});

    // No adapter can send: refused at once, nothing left waiting.
    Lan lan(2);
    lan.network.setSendFails(true);
    EXPECT_EQ(lan.service.sendChallenge(kDevice, QStringLiteral("key"),
                                        ZvspDocuments::ChallengeKind::Challenge, false, true),
              -1);
    lan.clock.advance(15000);
    settle();
    EXPECT_TRUE(lan.events.isEmpty());
}

// An inactive camera that the activation run activates is activated in its record and joins the
// filtered list with the answer, not with its next search answer.
TEST(DiscoveryServiceTest, SuccessfulActivationUpdatesTheRecordAndTheFilteredList)
{
    Lan lan(2);
    ZvIpcInfo camera;
    std::memcpy(camera.mac, kDevice, 6);
    ZvText::copy(camera.ipv4Address, QByteArray("198.18.0.9"));
    ZvText::copy(camera.subnetMask, QByteArray("255.255.255.0"));
    camera.activeStatus = 0;
    const QByteArray payload = ZvspSearchAnswer::buildLegacy(camera, ZvspSearchAnswer::ListContext::Search);
    lan.network.inject(ZvspFrames::build(kDevice, kDevice, ZvspFrames::SearchAnswer, payload));
    ASSERT_TRUE(waitFor([&] { return lan.service.lists()->count() == 1; }));
    ASSERT_EQ(lan.service.lists()->filteredCount(), 0);
    const ZvIpcInfoEx* item = lan.service.lists()->find(kDeviceText);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->activeStatus(), 0);

    lan.network.setResponder([](const QString&, const QByteArray& frame) { return deviceAnswers(frame, 1); });
    ASSERT_EQ(
        lan.service.sendActivate(kDevice, QStringLiteral("protected"), QStringLiteral("K1"), true, false), 0);
    ASSERT_TRUE(waitFor([&] { return !lan.events.isEmpty(); }));
    settle();
    ASSERT_EQ(lan.events.size(), 1);
    EXPECT_EQ(lan.events[0].record.result, ZvIpcInfo::Success);
    EXPECT_EQ(item->activeStatus(), 1);
    EXPECT_EQ(lan.service.lists()->filteredCount(), 1);

    // A refused activation changes nothing.
    Lan refused(1);
    refused.network.inject(ZvspFrames::build(kDevice, kDevice, ZvspFrames::SearchAnswer, payload));
    ASSERT_TRUE(waitFor([&] { return refused.service.lists()->count() == 1; }));
    refused.network.setResponder(
        [](const QString&, const QByteArray& frame) { return deviceAnswers(frame, 0); });
    ASSERT_EQ(refused.service.sendActivate(kDevice, QStringLiteral("p"), QStringLiteral("K1"), true, false),
              0);
    ASSERT_TRUE(waitFor([&] { return !refused.events.isEmpty(); }));
    EXPECT_EQ(refused.service.lists()->find(kDeviceText)->activeStatus(), 0);
    EXPECT_EQ(refused.service.lists()->filteredCount(), 0);
}

// Each refresh sends its search three times, at 0, 250 and 750 ms on the injected clock, and nothing
// more until the next refresh (the raw search has no rounds of its own).
TEST(DiscoveryServiceTest, RefreshSearchesInABurst)
{
    Lan lan(1);
    const auto framesAt = [&](qint64 advanceMs, int expected) {
        lan.clock.advance(advanceMs);
        waitFor([&] { return lan.searchFrames() >= expected; }, 1000);
        settle();
        return lan.searchFrames();
    };
    EXPECT_EQ(framesAt(0, 1), 1);
    EXPECT_EQ(framesAt(249, 2), 1);
    EXPECT_EQ(framesAt(1, 2), 2);
    EXPECT_EQ(framesAt(499, 3), 2);
    EXPECT_EQ(framesAt(1, 3), 3);
    EXPECT_EQ(framesAt(60000, 4), 3);

    for (int i = 0; i < 4; ++i)
        lan.service.countDown();
    ASSERT_EQ(lan.service.refresh(), 0);
    EXPECT_EQ(framesAt(0, 4), 4);
    EXPECT_EQ(framesAt(250, 5), 5);
    EXPECT_EQ(framesAt(500, 6), 6);
}

} // namespace
