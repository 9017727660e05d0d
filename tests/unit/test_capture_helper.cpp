// The capture helper's side of the socket: what a program (or anything else that can start the helper)
// may make it do with the adapters it opened for it.
#include "discovery/capture/CaptureHelperProtocol.h"
#include "discovery/capture/CaptureHelperServer.h"
#include "discovery/capture/ZvspMemoryCapture.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

using namespace CaptureHelperProtocol;

namespace {

// eth0's hardware address, used as the source of sent frames and in the filter strings.
const quint8 kOwnMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// Each int is truncated to one byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(static_cast<char>(value));
    return out;
}

// Broadcast destination, the given source and ethertype, then a short payload.
QByteArray frame(const QByteArray& source, int typeHigh, int typeLow)
{
    // With a 6-byte source the frame is 60 bytes: a 6-byte destination, the source, a 2-byte
    // ethertype and 46 payload bytes.
    return bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}) + source + bytes({typeHigh, typeLow}) +
           QByteArray(46, 'x');
}

// The table offers two adapters, eth0 with kOwnMac and eth1. The server's replies collect in
// written, and its dropping of rights is counted.
class CaptureHelperTest : public ::testing::Test
{
protected:
    CaptureHelperTest()
    {
        ZvspAdapterTableEntry eth0;
        eth0.name = "eth0";
        std::copy(kOwnMac, kOwnMac + 6, eth0.hardwareAddress);
        ZvspAdapterTableEntry eth1;
        eth1.name = "eth1";
        eth1.hardwareAddress[0] = 0x02;
        eth1.hardwareAddress[5] = 0x02;
        table.entries = {eth0, eth1};
    }

    // Every request is encoded with status 0, and the server must accept the bytes. Because this
    // is a void helper, a failed ASSERT ends only the helper.
    void request(quint8 type, quint8 channel, const QByteArray& body)
    {
        const QByteArray message = encode(type, channel, 0, body);
        ASSERT_TRUE(server.feed(message.constData(), static_cast<std::size_t>(message.size())));
    }

    // The status of the last answer of this type, or 99 when none came.
    int lastStatus(quint8 type)
    {
        // The server's reply callback takes the same mutex, and in the relay test it runs while
        // this thread reads.
        const std::lock_guard<std::mutex> lock(mutex);
        Message message;
        int status = 99;
        // A fresh Reader over a copy leaves written unconsumed, so every call re-reads all replies
        // from the start.
        Reader copy;
        copy.append(written.constData(), static_cast<std::size_t>(written.size()));
        // A later reply of the same type overwrites an earlier one, so the last one wins.
        while (copy.next(message))
            if (message.type == type)
                status = message.status;
        return status;
    }

    QList<Message> messages(quint8 type)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        QList<Message> found;
        Message message;
        Reader copy;
        copy.append(written.constData(), static_cast<std::size_t>(written.size()));
        while (copy.next(message))
            if (message.type == type)
                found.append(message);
        return found;
    }

    MemoryCaptureNetwork network{5};
    ZvspFixedAdapterTable table;
    std::mutex mutex;
    // Every encoded reply of the server, appended in order by the first callback.
    QByteArray written;
    int rightsDropped = 0;
    // The first callback receives each reply; the second runs when the server gives up its rights.
    CaptureHelperServer server{network, table,
                               [this](const QByteArray& message) {
                                   const std::lock_guard<std::mutex> lock(mutex);
                                   written += message;
                               },
                               [this] { ++rightsDropped; }};
};

TEST_F(CaptureHelperTest, OpensOnlyRealAdaptersOnceAndThenGivesUpItsRights)
{
    // Names are separated by newlines, and each gets its own Opened reply on the channel of its
    // position. The name missing from the table fails on channel 1, and rights are dropped once
    // after this first Open.
    request(Open, 0, "eth0\nwlan9");
    const QList<Message> opened = messages(Opened);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].status, 0);
    EXPECT_EQ(opened[1].channel, 1);
    EXPECT_EQ(opened[1].status, -1);
    EXPECT_EQ(rightsDropped, 1);
    EXPECT_EQ(network.openDevices(), QStringList{QStringLiteral("eth0")});

    // A second Open is refused and opens nothing, even for an adapter in the table.
    request(Open, 0, "eth1");
    EXPECT_EQ(lastStatus(Opened), -1);
    EXPECT_EQ(network.openDevices(), QStringList{QStringLiteral("eth0")});
    // An unknown request type is answered with a Refused reply of status -1.
    request(9, 0, QByteArray());
    EXPECT_EQ(lastStatus(Refused), -1);
}

TEST_F(CaptureHelperTest, InstallsOnlyTheProgramsOwnFilters)
{
    // Only two exact shapes pass: the 0x0809 filter with a lowercase MAC, with or without
    // parentheses, and the 0x8008 filter with "len==256". A trailing "or tcp", a trailing newline,
    // a missing length or an uppercase MAC fails.
    const struct
    {
        const char* filter;
        bool own;
    } cases[] = {
        {"(ether proto 0x0809) and ether src not 02:00:00:00:00:01", true},
        {"ether proto 0x0809 and ether src not 0a:1b:2c:3d:4e:5f", true},
        {"ether proto 0x8008 and len==256", true},
        {"tcp port 80", false},
        {"", false},
        {"(ether proto 0x0809) and ether src not 02:00:00:00:00:01 or tcp", false},
        {"ether proto 0x8008 and len==256\n", false},
        {"ether proto 0x8008", false},
        {"ether proto 0x0809 and ether src not 0A:1B:2C:3D:4E:5F", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(CaptureHelperServer::isOwnFilter(QString::fromLatin1(test.filter)), test.own)
            << test.filter;

    request(Open, 0, "eth0");
    request(Filter, 0, "ip");
    EXPECT_EQ(lastStatus(Filtered), -1);
    // Channel 3 was never opened, so even an accepted filter is refused there.
    request(Filter, 3, "ether proto 0x8008 and len==256");
    EXPECT_EQ(lastStatus(Filtered), -1) << "a channel that was never opened";
    request(Filter, 0, "ether proto 0x8008 and len==256");
    EXPECT_EQ(lastStatus(Filtered), 0);
    // The second filter on the same channel is refused although its text passes isOwnFilter.
    request(Filter, 0, "ether proto 0x0809 and ether src not 0a:1b:2c:3d:4e:5f");
    EXPECT_EQ(lastStatus(Filtered), -1) << "the filter is installed once";
}

TEST_F(CaptureHelperTest, SendsOnlyTheTwoEthertypesFromOpenedAdaptersWithTheirOwnSource)
{
    // eth0 opens as channel 0, and the failed wlan9 holds channel 1.
    request(Open, 0, "eth0\nwlan9");
    const QByteArray own = QByteArray(reinterpret_cast<const char*>(kOwnMac), 6);
    const QByteArray otherAdapter = bytes({0x02, 0, 0, 0, 0, 0x02});
    const struct
    {
        quint8 channel;
        QByteArray frame;
        int status;
    } cases[] = {
        {0, frame(own, 0x08, 0x09), 0},           {0, frame(own, 0x80, 0x08), 0},
        {0, frame(own, 0x08, 0x00), -1},          // IPv4
        {0, frame(own, 0x08, 0x06), -1},          // ARP
        {0, frame(otherAdapter, 0x08, 0x09), -1}, // a source that is not this adapter
        {1, frame(own, 0x08, 0x09), -1},          // the adapter that failed to open
        {7, frame(own, 0x08, 0x09), -1},          // an adapter never asked for
        {0, frame(own, 0x08, 0x09).left(13), -1}, {0, frame(own, 0x08, 0x09) + QByteArray(1500, 'y'), -1},
    };
    // Frames the server accepts are collected in order to compare with what reached the network.
    QList<QByteArray> expectedOnWire;
    for (const auto& test : cases) {
        request(Send, test.channel, test.frame);
        EXPECT_EQ(lastStatus(Sent), test.status) << test.frame.toHex().toStdString();
        if (test.status == 0)
            expectedOnWire.append(test.frame);
    }
    // Refused frames never reach the wire, and accepted ones arrive in the order sent.
    EXPECT_EQ(network.sentFrames(), expectedOnWire);
}

TEST_F(CaptureHelperTest, RelaysCapturedFramesOnlyThroughTheInstalledFilter)
{
    request(Open, 0, "eth0");
    const QByteArray peer = bytes({0x02, 0x18, 0x01, 0, 0, 0x07});
    // Waits in the capture until the filter comes, and does not pass it.
    network.inject(frame(peer, 0x86, 0xdd));
    // The filter passes 0x0809 frames whose source is not eth0's own address.
    request(Filter, 0, "(ether proto 0x0809) and ether src not 02:00:00:00:00:01");
    // The wrong ethertype stops this frame at the filter; the next one passes.
    network.inject(frame(peer, 0x08, 0x00));
    network.inject(frame(peer, 0x08, 0x09));
    QElapsedTimer waited;
    waited.start();
    // Polls for up to five seconds, since frames arrive from the capture side rather than this
    // thread.
    while (messages(Frame).isEmpty() && waited.elapsed() < 5000)
        QThread::msleep(5);
    // A frame that a wrong relay would pass on has had the time to arrive as well.
    QThread::msleep(50);
    const QList<Message> relayed = messages(Frame);
    ASSERT_EQ(relayed.size(), 1) << "only the frame that came after the filter and passed it";
    EXPECT_EQ(relayed[0].body, frame(peer, 0x08, 0x09));
}

TEST(CaptureHelperStream, ALengthOutsideTheLimitsBreaksTheStream)
{
    // Each header alone makes next fail and leaves the reader broken rather than waiting for more
    // bytes.
    for (const QByteArray& header :
         {bytes({0xff, 0xff, 0xff, 0xff}), bytes({0, 0, 0, 2}), bytes({0, 1, 0, 0x41})}) {
        Reader reader;
        reader.append(header.constData(), 4);
        Message message;
        EXPECT_FALSE(reader.next(message));
        EXPECT_TRUE(reader.broken()) << header.toHex().toStdString();
    }
    // The largest frame plus the header is a message, split anywhere.
    const QByteArray largest = encode(Frame, 2, 0, QByteArray(65536, 'z'));
    Reader reader;
    Message message;
    // After the first 100 bytes next fails, but the reader is not broken.
    reader.append(largest.constData(), 100);
    EXPECT_FALSE(reader.next(message));
    reader.append(largest.constData() + 100, static_cast<std::size_t>(largest.size() - 100));
    ASSERT_TRUE(reader.next(message));
    EXPECT_EQ(message.channel, 2);
    EXPECT_EQ(message.body.size(), 65536);
    // The first seven encoded bytes are pinned, fixing the header layout the two sides share.
    EXPECT_EQ(largest.left(7), bytes({0, 1, 0, 3, 0x84, 2, 0}));
}

} // namespace
