/*
 * Exercises NvrRawClient, which sends and receives fixed-size raw frames on the adapters of a
 * ZvspFixedAdapterTable, over a MemoryCaptureNetwork that records sent frames and lets tests
 * inject received ones. TwoAdapterLan wires the three together and collects each reply, with its
 * adapter index, under a mutex while the test thread polls. The tests compare sent frames byte for
 * byte and check that texts which would break the ';'-separated payload are refused before
 * anything is sent. They also check that one failing adapter does not stop the others, and that
 * received frames are filtered and parsed within bounds.
 */
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/raw/NvrRawClient.h"
#include "nvr/raw/NvrRawCodec.h"

#include <QElapsedTimer>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// kMacA and kMacB are the two adapters' own addresses and kRecorder the recorder's; they appear as
// they are in the expected frames.
const quint8 kMacA[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};
const quint8 kMacB[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
const quint8 kRecorder[6] = {0xaa, 0xbb, 0xcc, 0x00, 0x11, 0x22};

// HMAC-SHA-512 of the MD5 hex digest, keyed with "KestrixRecorderControl", by openssl dgst, with the
// 0x00 and ';' bytes replaced by 0xff by hand.
const char kAuthPassword12345[] = "d53c64b3f2dedc245487cbfbf61f00ad83364feea3f408242bce8f6661b9aaa4"
                                  "26729f64292561dc3eca086d388e59f67f4695ad8c517c622108db5055c0a26c";

ZvspAdapterTableEntry adapter(const char* name, const quint8* mac)
{
    ZvspAdapterTableEntry e;
    e.name = name;
    std::memcpy(e.hardwareAddress, mac, 6);
    return e;
}

// The EXPECT fails the calling test if make refuses the texts, but c is returned either way.
NvrCredentials credentials(const char* user, const char* password, const quint8* mac = kRecorder)
{
    NvrCredentials c;
    EXPECT_TRUE(NvrCredentials::make(mac, QString::fromLatin1(user), QString::fromLatin1(password), c));
    return c;
}

// Zero-fills up to NvrRaw::kFrameSize so that expected frames match the full length of the frames
// sent.
QByteArray padded(QByteArray frame)
{
    frame.append(QByteArray(NvrRaw::kFrameSize - frame.size(), '\0'));
    return frame;
}

struct TwoAdapterLan
{
    MemoryCaptureNetwork network{10};
    ZvspFixedAdapterTable table;
    // Declared after network and table, so both are constructed before the client that is given
    // them.
    NvrRawClient client{network, table};
    std::mutex mutex;
    QList<QPair<NvrRawReply, int>> replies;

    TwoAdapterLan()
    {
        table.entries = {adapter("eth0", kMacA), adapter("eth1", kMacB)};
        // start reports how many adapters it opened, 2 here. The callback takes the lock because
        // the test thread reads replies while replies are still being added.
        EXPECT_EQ(client.start([this](const NvrRawReply& reply, int index) {
            std::lock_guard<std::mutex> lock(mutex);
            replies.append(qMakePair(reply, index));
        }),
                  2);
    }

    int replyCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return replies.size();
    }

    // Polls every 5 ms for up to 5,000 ms, and returns true once at least count replies have
    // arrived.
    bool waitForReplies(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (replyCount() < count && timer.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return replyCount() >= count;
    }
};

TEST(NvrRawProtocolTest, SearchGoesToBroadcastOnEveryAdapter)
{
    TwoAdapterLan lan;
    ASSERT_EQ(lan.client.search(), 0);
    const QList<QByteArray> sent = lan.network.sentFrames();
    // One broadcast frame per adapter; the two differ only in carrying their own adapter's
    // address.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], padded(QByteArray::fromHex("ffffffffffff02000000000a8008"
                                                  "5245434f000100")));
    EXPECT_EQ(sent[1], padded(QByteArray::fromHex("ffffffffffff02000000000b8008"
                                                  "5245434f000100")));
}

TEST(NvrRawProtocolTest, AuthenticationFieldReplacesZeroAndSemicolon)
{
    const QByteArray key("KestrixRecorderControl");
    // 'k' yields ';' at bytes 15 and 30, 'g' yields 0x00 at bytes 25 and 61.
    EXPECT_EQ(NvrRaw::authenticationField("k", key).toHex(),
              QByteArray("ec881ff2e5f8813031f69e220a973eff588497971d14a50f1170493969b6ff84"
                         "57bb81ab209ab04786f6b9e3b1858329abbfb181231bd33eb2e8c5658b5aed8e"));
    EXPECT_EQ(NvrRaw::authenticationField("g", key).toHex(),
              QByteArray("28ba015e157e208aa2dfbc8f8232de75abd2d58af035f08247ff576397021a03"
                         "718166c3eb8ff601566ab6595b71bf018fef9f29a27f4df71282fe585cff756a"));
    // The password behind kAuthPassword12345, which ties that constant, used in the frames below,
    // to authenticationField.
    EXPECT_EQ(NvrRaw::authenticationField("12345", key).toHex(), QByteArray(kAuthPassword12345));
}

TEST(NvrRawProtocolTest, SetNetworkAndRebootFramesAreExact)
{
    TwoAdapterLan lan;
    ZvNvrCtrl settings;
    settings.setDeviceName(QStringLiteral("NVR-1"));
    settings.setIpv4Address(QStringLiteral("198.18.0.20"));
    settings.setSubnetMask(QStringLiteral("255.255.0.0"));
    settings.setGateway(QStringLiteral("198.18.0.1"));
    settings.setDns(QStringLiteral("198.18.0.2"));
    settings.setModel(QStringLiteral("NV8"));
    settings.setSoftware(QStringLiteral("V1.2"));
    settings.setHttpPort(8080);
    ASSERT_EQ(lan.client.setNetwork(settings, credentials("admin", "12345")), 0);
    ASSERT_EQ(lan.client.reboot(kRecorder, credentials("admin", "12345")), 0);

    const QByteArray auth = QByteArray::fromHex(kAuthPassword12345);
    const QByteArray header = QByteArray::fromHex("aabbcc00112202000000000a80085245434f00");
    const QList<QByteArray> sent = lan.network.sentFrames();
    // Each operation goes out on both adapters, so two operations give four frames; sent[0] and
    // sent[2] are the eth0 copies.
    ASSERT_EQ(sent.size(), 4);
    // The payload is ';'-separated and carries the authentication bytes as they are, which is why
    // those bytes may contain neither 0x00 nor ';'.
    EXPECT_EQ(sent[0], padded(header + QByteArray::fromHex("0200") +
                              "NVR-1;198.18.0.20;0;255.255.0.0;198.18.0.1;198.18.0.2;NV8;V1.2;admin;" + auth +
                              ";8080"));
    EXPECT_EQ(sent[2], padded(header + QByteArray::fromHex("0600") + "admin;" + auth));
}

TEST(NvrRawProtocolTest, TextsThatWouldShiftOrOverflowThePayloadAreRefused)
{
    TwoAdapterLan lan;
    ZvNvrCtrl longest;
    longest.setDeviceName(QString(32, QLatin1Char('N')));
    longest.setIpv4Address(QStringLiteral("198.18.255.255"));
    longest.setSubnetMask(QStringLiteral("255.255.255.255"));
    longest.setGateway(QStringLiteral("198.18.255.254"));
    longest.setDns(QStringLiteral("198.18.255.253"));
    longest.setModel(QStringLiteral("NV8"));
    longest.setSoftware(QString(23, QLatin1Char('V')));
    // The 31-character user passes make on its own (a 32-character one is refused below), yet this
    // call is still refused as too long.
    EXPECT_EQ(lan.client.setNetwork(longest, credentials("abcdefghijklmnopqrstuvwxyz01234", "pw")),
              NvrRawClient::kRefused);
    EXPECT_TRUE(lan.client.lastError().contains(QLatin1String("too long")));

    ZvNvrCtrl shifted = longest;
    // A ';' inside a field would shift every later field, so it is refused and the error names the
    // character.
    shifted.setDeviceName(QStringLiteral("lobby;cam"));
    EXPECT_EQ(lan.client.setNetwork(shifted, credentials("admin", "pw")), NvrRawClient::kRefused);
    EXPECT_TRUE(lan.client.lastError().contains(QLatin1String("';'")));
    shifted.setDeviceName(QStringLiteral("lobby\ncam"));
    EXPECT_EQ(lan.client.setNetwork(shifted, credentials("admin", "pw")), NvrRawClient::kRefused);
    // None of the refused calls put a frame on the network.
    EXPECT_TRUE(lan.network.sentFrames().isEmpty());

    NvrCredentials refused;
    EXPECT_FALSE(NvrCredentials::make(kRecorder, QStringLiteral("ad;min"), QStringLiteral("pw"), refused));
    EXPECT_FALSE(
        NvrCredentials::make(kRecorder, QString(32, QLatin1Char('u')), QStringLiteral("pw"), refused));
    EXPECT_FALSE(
        NvrCredentials::make(kRecorder, QStringLiteral("admin"), QString(64, QLatin1Char('p')), refused));
}

TEST(NvrRawProtocolTest, OneAdapterThatCannotSendDoesNotSilenceTheOthers)
{
    TwoAdapterLan lan;
    // With only eth0 failing, search still returns 0 because eth1 sent its frame.
    lan.network.failSends(QStringLiteral("eth0"));
    EXPECT_EQ(lan.client.search(), 0);
    lan.network.failSends(QStringLiteral("eth1"));
    EXPECT_EQ(lan.client.search(), NvrRawClient::kSendFailed);
    EXPECT_FALSE(lan.client.lastError().isEmpty());
}

TEST(NvrRawProtocolTest, WithoutAnyAdapterOperationsFailAtOnce)
{
    MemoryCaptureNetwork network;
    // The only adapter cannot be opened, so start opens none, returns -1 and names the adapter in
    // the error.
    network.refuseDevice(QStringLiteral("eth0"));
    ZvspFixedAdapterTable table;
    table.entries = {adapter("eth0", kMacA)};
    NvrRawClient client(network, table);
    EXPECT_EQ(client.start([](const NvrRawReply&, int) {}), -1);
    EXPECT_TRUE(client.lastError().contains(QLatin1String("eth0")));
    EXPECT_EQ(client.reboot(kRecorder, credentials("admin", "pw")), NvrRawClient::kSendFailed);
}

TEST(NvrRawProtocolTest, ReceivingDropsWhatIsNotForThisAdapter)
{
    TwoAdapterLan lan;
    // Builds a frame of size bytes, kFrameSize by default, from a destination, a source and a
    // fixed reply body whose text is "ok;".
    const auto reply = [](const char* destinationHex, const char* sourceHex, int size = NvrRaw::kFrameSize) {
        QByteArray frame = QByteArray::fromHex(destinationHex) + QByteArray::fromHex(sourceHex) +
                           QByteArray::fromHex("80085245434f0006") + QByteArray(1, '\x20') + "ok;";
        frame.append(QByteArray(size - frame.size(), '\0'));
        return frame;
    };
    // Only the first and fifth frames should be delivered. The first is 300 bytes long; the second
    // is addressed to eth1 but arrives on eth0; the third comes from eth0's own address; and the
    // fourth has an all-zero destination.
    lan.network.inject(reply("02000000000a", "aabbcc001122", 300), QStringLiteral("eth0"));
    lan.network.inject(reply("02000000000b", "aabbcc001122"), QStringLiteral("eth0"));
    lan.network.inject(reply("02000000000a", "02000000000a"), QStringLiteral("eth0"));
    lan.network.inject(reply("000000000000", "aabbcc001122"), QStringLiteral("eth0"));
    lan.network.inject(reply("02000000000b", "aabbcc001123"), QStringLiteral("eth1"));
    ASSERT_TRUE(lan.waitForReplies(2));
    // Waits a little longer so that a frame delivered by mistake has time to show up before the
    // exact count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(lan.mutex);
    ASSERT_EQ(lan.replies.size(), 2);
    // The two replies come from different adapters in no fixed order, so the eth0 reply is picked
    // by its index.
    const NvrRawReply& first = lan.replies[0].second == 0 ? lan.replies[0].first : lan.replies[1].first;
    EXPECT_EQ(std::memcmp(first.sourceMac, kRecorder, 6), 0);
    EXPECT_EQ(first.messageType, 6);
    EXPECT_EQ(first.result, 0x20);
    // The trailing ';', followed only by zero padding, adds no empty field, unlike the ";;" in the
    // next test.
    EXPECT_EQ(first.fields, QList<QByteArray>{"ok"});
    EXPECT_EQ(first.separators, 1);
}

TEST(NvrRawProtocolTest, ReplyFieldsAreBounded)
{
    QByteArray frame = QByteArray::fromHex("02000000000aaabbcc00112280085245434f000100");
    frame += QByteArray(200, 'x') + ";a;;b";
    frame = padded(frame);
    NvrRawReply reply;
    ASSERT_TRUE(NvrRaw::parseReply(frame.constData(), static_cast<std::size_t>(frame.size()), reply));
    ASSERT_EQ(reply.fields.size(), 4);
    // The 200-byte field is cut to its first 127 bytes instead of making the parse fail.
    EXPECT_EQ(reply.fields[0], QByteArray(127, 'x'));
    // The empty field between ";;" is kept as an empty entry.
    EXPECT_EQ(reply.fields[2], QByteArray());
    EXPECT_EQ(reply.fields[3], QByteArray("b"));
    EXPECT_EQ(reply.separators, 3);
    // A length of 20 bytes, one short of the 21-byte header built above, is rejected.
    EXPECT_FALSE(NvrRaw::parseReply(frame.constData(), 20, reply));
}

} // namespace
