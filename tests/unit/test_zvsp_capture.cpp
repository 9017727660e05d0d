/*
 * Exercises adapter enumeration, per-interface address reading and PCI adapter selection over a
 * fixed adapter table whose readable flag simulates a failed read. It also checks the capture
 * filter texts and the system capture opener. It then drives an in-memory capture network that
 * filters frames, answers through a responder and injects send, read and open faults. The helper
 * entry builds one table row, and nextFrame pulls a single frame from a handle, returning empty
 * bytes on a timeout or error.
 */
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspCapture.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/records/ZvMac.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// kMacA and kMacB act as two PC-side adapters. kDevice is the address excluded in the filter texts
// and used as a third party's source.
const quint8 kMacA[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};
const quint8 kMacB[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
const quint8 kDevice[6] = {0xaa, 0xbb, 0xcc, 0x00, 0x11, 0x22};

// Copies exactly six bytes from mac, so every caller passes a full six-byte array. pci sets the
// flag that pciAdapterMac looks for.
ZvspAdapterTableEntry entry(const char* name, const char* description, const quint8* mac, bool pci = false)
{
    ZvspAdapterTableEntry e;
    e.name = name;
    e.description = description;
    std::memcpy(e.hardwareAddress, mac, 6);
    e.pciBus = pci;
    return e;
}

TEST(ZvspAdaptersTest, EnumerationKeepsTableOrder)
{
    ZvspFixedAdapterTable table;
    table.entries = {entry("veth1", "Virtual", kMacA), entry("eth0", "Intel PCI Express", kMacB)};
    const QVector<ZvspAdapterInfo> adapters = ZvspAdapters::enumerate(table);
    ASSERT_EQ(adapters.size(), 2);
    EXPECT_STREQ(adapters[0].name, "veth1");
    EXPECT_STREQ(adapters[1].description, "Intel PCI Express");
    EXPECT_TRUE(ZvMac::equal(adapters[1].hardwareAddress, kMacB));
    // The stored hardware address has a seventh byte that stays zero after the six MAC bytes.
    EXPECT_EQ(adapters[1].hardwareAddress[6], 0);

    // An unreadable table gives an empty list, not an error code.
    table.readable = false;
    EXPECT_TRUE(ZvspAdapters::enumerate(table).isEmpty());
}

TEST(ZvspAdaptersTest, AddressReaderTakesSixteenOfTheMatchingAdapter)
{
    ZvspFixedAdapterTable table;
    ZvspAdapterTableEntry other = entry("eth1", "", kMacB);
    other.ipv4.append(qMakePair(QByteArray("10.0.0.1"), QByteArray("255.0.0.0")));
    ZvspAdapterTableEntry mine = entry("eth0", "", kMacA);
    // Seventeen addresses are listed so the sixteen-entry cap is hit. list.count starts at 5 to
    // show that the call overwrites it.
    for (int i = 1; i <= 17; ++i)
        mine.ipv4.append(qMakePair("198.18." + QByteArray::number(i) + ".77", QByteArray("255.255.240.0")));
    table.entries = {other, mine};

    ZvspAdapterAddressList list;
    list.count = 5;
    ASSERT_EQ(ZvspAdapters::readAddresses("eth0", list, table), 0);
    ASSERT_EQ(list.count, 16);
    const ZvspAdapterAddress& first = list.entries[0];
    EXPECT_EQ(first.address[0], 198);
    EXPECT_EQ(first.address[2], 1);
    EXPECT_EQ(first.mask[2], 240);
    // The network is address AND mask: third octet 1 & 240 gives 0, and last octet 77 & 0 gives 0.
    EXPECT_EQ(first.network[2], 0);
    EXPECT_EQ(first.network[3], 0);
    EXPECT_EQ(list.entries[15].address[2], 16);
    // The sixteenth entry comes from i = 16, and 16 & 240 keeps 16. The seventeenth address is
    // cut.
    EXPECT_EQ(list.entries[15].network[2], 16);

    // An unknown name still returns 0 but with no entries. Only an unreadable table returns -1,
    // and it also clears the count.
    ASSERT_EQ(ZvspAdapters::readAddresses("eth9", list, table), 0);
    EXPECT_EQ(list.count, 0);
    table.readable = false;
    EXPECT_EQ(ZvspAdapters::readAddresses("eth0", list, table), -1);
    EXPECT_EQ(list.count, 0);
}

// A bridge or VLAN interface carries its parent's MAC; each engine still gets its own interface's
// addresses.
TEST(ZvspAdaptersTest, AddressesAreReadByInterfaceName)
{
    ZvspFixedAdapterTable table;
    ZvspAdapterTableEntry parent = entry("eth0", "", kMacA);
    parent.ipv4.append(qMakePair(QByteArray("198.18.0.2"), QByteArray("255.255.255.0")));
    ZvspAdapterTableEntry vlan = entry("eth0.10", "", kMacA);
    vlan.ipv4.append(qMakePair(QByteArray("198.19.10.2"), QByteArray("255.255.255.0")));
    ZvspAdapterTableEntry bridge = entry("br0", "", kMacA);
    // All three rows share kMacA, so only a lookup by name tells them apart. br0 has no addresses
    // and reads as an empty list.
    table.entries = {parent, vlan, bridge};

    ZvspAdapterAddressList list;
    ASSERT_EQ(ZvspAdapters::readAddresses("eth0.10", list, table), 0);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].address[1], 19);
    ASSERT_EQ(ZvspAdapters::readAddresses("br0", list, table), 0);
    EXPECT_EQ(list.count, 0);
    ASSERT_EQ(ZvspAdapters::readAddresses("eth0", list, table), 0);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].address[1], 18);
}

TEST(ZvspAdaptersTest, PciAdapterIsTheLastOne)
{
    ZvspFixedAdapterTable table;
    // Row a only says PCI in its description. The chosen adapter is c, the one with the pciBus
    // flag.
    table.entries = {entry("a", "PCI card", kMacA), entry("b", "usb", kDevice), entry("c", "", kMacB, true)};
    quint8 mac[6] = {};
    ASSERT_EQ(ZvspAdapters::pciAdapterMac(mac, table), 0);
    EXPECT_TRUE(ZvMac::equal(mac, kMacB));

    // With no PCI adapter the call still returns 0 and leaves the output buffer as it was.
    table.entries = {entry("b", "usb", kDevice)};
    quint8 untouched[6] = {};
    ASSERT_EQ(ZvspAdapters::pciAdapterMac(untouched, table), 0);
    EXPECT_TRUE(ZvMac::isZero(untouched));
    table.readable = false;
    EXPECT_EQ(ZvspAdapters::pciAdapterMac(untouched, table), -1);
}

TEST(ZvspAdaptersTest, SystemTableListsNoLoopback)
{
    QVector<ZvspAdapterTableEntry> entries;
    // Runs against the real machine, so the test is skipped rather than failed where the table
    // cannot be read.
    if (!ZvspAdapterTable::system().read(entries))
        GTEST_SKIP() << "adapter table not readable here";
    for (const ZvspAdapterTableEntry& e : entries) {
        EXPECT_NE(e.name, QByteArray("lo"));
        EXPECT_FALSE(ZvMac::isZero(e.hardwareAddress)) << e.name.constData();
    }
}

TEST(ZvspCaptureFilterTest, Texts)
{
    // forAdapter wraps the ethertype clause in parentheses while initial does not. Both exclude
    // the given MAC, written lowercase with colons.
    EXPECT_EQ(ZvspCaptureFilter::forAdapter(kDevice),
              QStringLiteral("(ether proto 0x0809) and ether src not aa:bb:cc:00:11:22"));
    EXPECT_EQ(ZvspCaptureFilter::initial(kDevice),
              QStringLiteral("ether proto 0x0809 and ether src not aa:bb:cc:00:11:22"));
}

TEST(PcapCaptureTest, OpeningAMissingDeviceFailsWithText)
{
    QString error;
    // Opens a device name that should not exist through the system opener. The failure must give a
    // null handle and a non-empty error text.
    EXPECT_EQ(CaptureOpener::system().open(QStringLiteral("kestrix-none0"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

QByteArray nextFrame(CaptureHandle& handle)
{
    const char* data = nullptr;
    std::size_t size = 0;
    // Any outcome other than Frame, such as Timeout or Error, yields empty bytes.
    if (handle.next(&data, &size) != CaptureHandle::Next::Frame)
        return QByteArray();
    return QByteArray(data, static_cast<int>(size));
}

TEST(MemoryCaptureTest, FiltersLikeTheEngineNeeds)
{
    MemoryCaptureNetwork network(0);
    auto a = network.open(QStringLiteral("a"));
    auto b = network.open(QStringLiteral("b"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->setFilter(ZvspCaptureFilter::forAdapter(kMacA)), 0);
    ASSERT_EQ(b->setFilter(ZvspCaptureFilter::forAdapter(kMacB)), 0);

    const QByteArray fromA = ZvspFrames::searchRequest(kMacA);
    // The frame reaches b but not a, because a's filter drops frames whose source is a's own MAC.
    ASSERT_EQ(a->send(fromA), 0);
    EXPECT_EQ(nextFrame(*b), fromA);
    const char* data = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(a->next(&data, &size), CaptureHandle::Next::Timeout);

    // Its own source address and other ethertypes never pass the filter.
    network.inject(ZvspFrames::searchRequest(kMacB), QStringLiteral("b"));
    QByteArray ipv4 = ZvspFrames::searchRequest(kDevice);
    // Bytes 12 and 13 hold the ethertype. Overwriting them makes the frame fail the filter's proto
    // clause.
    ipv4[12] = 0x08;
    ipv4[13] = 0x00;
    network.inject(ipv4);
    EXPECT_EQ(b->next(&data, &size), CaptureHandle::Next::Timeout);
    // Injected frames are not recorded as sent; only a's own send is.
    EXPECT_EQ(network.sentFrames(), QList<QByteArray>{fromA});

    // A malformed filter text returns -1 and leaves a message in errorText.
    EXPECT_EQ(a->setFilter(QStringLiteral("ether proto and and")), -1);
    EXPECT_FALSE(a->errorText().isEmpty());
}

TEST(MemoryCaptureTest, ResponderAndFaults)
{
    MemoryCaptureNetwork network(0);
    // The responder receives the sending device's name and the sent frame. The frames it returns
    // arrive at that same device.
    network.setResponder([](const QString& device, const QByteArray&) {
        return QList<QByteArray>{
            ZvspFrames::build(kMacA, kDevice, ZvspFrames::SearchAnswer, device.toUtf8())};
    });
    auto a = network.open(QStringLiteral("a"));
    ASSERT_EQ(a->send(ZvspFrames::searchRequest(kMacA)), 0);
    // The payload starts after the 20-byte header, so mid(20) is the device name that the
    // responder put there.
    EXPECT_EQ(nextFrame(*a).mid(20), QByteArray("a"));

    // From here on, sends fail with -1. failReads then makes the next read on a report Error.
    network.setSendFails(true);
    EXPECT_EQ(a->send(ZvspFrames::searchRequest(kMacA)), -1);
    network.failReads(QStringLiteral("a"));
    const char* data = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(a->next(&data, &size), CaptureHandle::Next::Error);

    network.refuseDevice(QStringLiteral("z"));
    QString error;
    EXPECT_EQ(network.open(QStringLiteral("z"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    // Dropping the last handle closes its device, so the list of open devices becomes empty.
    a.reset();
    EXPECT_TRUE(network.openDevices().isEmpty());
}

} // namespace
