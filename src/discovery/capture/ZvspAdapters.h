#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>
#include <QtGlobal>

// One network adapter as discovery sees it.
struct ZvspAdapterInfo
{
    char name[256] = {};            // capture device name
    char description[256] = {};     // the adapter's description text
    quint8 hardwareAddress[8] = {}; // the first six bytes are the MAC
};

// The IPv4 addresses of one adapter, each octet held as an int, network = address AND mask.
struct ZvspAdapterAddress
{
    qint32 address[4] = {};
    qint32 mask[4] = {};
    qint32 network[4] = {};
};

struct ZvspAdapterAddressList
{
    static constexpr int kMaxEntries = 16;
    ZvspAdapterAddress entries[kMaxEntries] = {};
    int count = 0;
};

// One row of the operating system's adapter table.
struct ZvspAdapterTableEntry
{
    QByteArray name;
    QByteArray description;
    quint8 hardwareAddress[8] = {};
    bool pciBus = false;                         // the adapter sits on a PCI bus
    QVector<QPair<QByteArray, QByteArray>> ipv4; // dotted address and mask, in the table's order
};

// Where the adapter table comes from: the operating system, or a fixed table in tests.
class ZvspAdapterTable
{
public:
    virtual ~ZvspAdapterTable() = default;
    // False when the table cannot be read.
    virtual bool read(QVector<ZvspAdapterTableEntry>& entries) const = 0;

    // Capture-capable adapters with an Ethernet MAC, loopback excluded, in interface order.
    static const ZvspAdapterTable& system();
};

class ZvspFixedAdapterTable final : public ZvspAdapterTable
{
public:
    QVector<ZvspAdapterTableEntry> entries;
    bool readable = true;

    bool read(QVector<ZvspAdapterTableEntry>& out) const override;
};

namespace ZvspAdapters {

// Every adapter of the table, each logged as "adapter:" with name and description; empty when the
// table cannot be read.
QVector<ZvspAdapterInfo> enumerate(const ZvspAdapterTable& table = ZvspAdapterTable::system());

// Up to 16 IPv4 addresses of the adapter of this name. By name, not by MAC: bridges, VLAN and bonded
// interfaces carry the MAC of the card below them. The list is cleared first; returns -1 when the table
// cannot be read.
int readAddresses(const char* name, ZvspAdapterAddressList& list,
                  const ZvspAdapterTable& table = ZvspAdapterTable::system());

// The MAC of the last PCI adapter of the table (mac left as it is when there is none); -1 when the
// table cannot be read.
int pciAdapterMac(quint8* mac, const ZvspAdapterTable& table = ZvspAdapterTable::system());

// "%d.%d.%d.%d"; octets that are missing stay 0.
void parseDotted(const QByteArray& text, qint32* octets);

} // namespace ZvspAdapters
