/*
 * Builds the adapter list that discovery works from by joining libpcap's capturable devices with
 * the kernel's interface addresses. It then answers three queries over that list: the adapter
 * infos, the IPv4 addresses of one adapter by name, and the MAC of a PCI adapter. Each query reads
 * the table afresh through a ZvspAdapterTable, so tests can pass a ZvspFixedAdapterTable in place
 * of the system one. SystemAdapterTable alone touches the operating system, and guards free the
 * pcap and getifaddrs lists on every return path.
 */
#include "discovery/capture/ZvspAdapters.h"

#include "discovery/records/ZvIpcInfo.h"
#include "discovery/records/ZvMac.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <pcap/pcap.h>

namespace {

QByteArray dotted(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET)
        return QByteArrayLiteral("0.0.0.0");
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return QByteArray(text);
}

// True when the interface's sysfs device link resolves to a subsystem directory named pci. An
// interface with no such link gives an empty target, and so false.
bool onPciBus(const QByteArray& interfaceName)
{
    const QFileInfo subsystem(
        QStringLiteral("/sys/class/net/%1/device/subsystem").arg(QString::fromUtf8(interfaceName)));
    return QFileInfo(subsystem.symLinkTarget()).fileName() == QLatin1String("pci");
}

class SystemAdapterTable final : public ZvspAdapterTable
{
public:
    bool read(QVector<ZvspAdapterTableEntry>& entries) const override
    {
        entries.clear();
        char error[PCAP_ERRBUF_SIZE] = {};
        pcap_if_t* devices = nullptr;
        if (pcap_findalldevs(&devices, error) != 0) {
            qDebug() << "pcap_findalldevs failed:" << error;
            return false;
        }
        const std::unique_ptr<pcap_if_t, void (*)(pcap_if_t*)> deviceGuard(devices, pcap_freealldevs);
        QHash<QByteArray, QByteArray> captureDescriptions;
        // Only names libpcap lists reach the table later. A null description is stored as empty,
        // and the entry then replaces it by the name.
        for (pcap_if_t* device = devices; device != nullptr; device = device->next) {
            if ((device->flags & PCAP_IF_LOOPBACK) == 0)
                captureDescriptions.insert(device->name, device->description ? device->description : "");
        }

        ifaddrs* addresses = nullptr;
        if (getifaddrs(&addresses) != 0) {
            qDebug() << "getifaddrs failed:" << std::strerror(errno);
            return false;
        }
        const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> addressGuard(addresses, freeifaddrs);
        QHash<QByteArray, int> indexByName;
        // The link-layer rows come first and in interface order: they decide which adapters exist.
        for (ifaddrs* row = addresses; row != nullptr; row = row->ifa_next) {
            if (row->ifa_addr == nullptr || row->ifa_addr->sa_family != AF_PACKET ||
                (row->ifa_flags & IFF_LOOPBACK))
                continue;
            const auto* link = reinterpret_cast<const sockaddr_ll*>(row->ifa_addr);
            const QByteArray name(row->ifa_name);
            // Skips rows whose link address is not ZvMac::kSize bytes, names libpcap did not list,
            // and a second row for a name already taken, so each name appears once.
            if (link->sll_halen != ZvMac::kSize || !captureDescriptions.contains(name) ||
                indexByName.contains(name))
                continue;
            ZvspAdapterTableEntry entry;
            entry.name = name;
            entry.description = captureDescriptions.value(name);
            if (entry.description.isEmpty())
                entry.description = name;
            std::memcpy(entry.hardwareAddress, link->sll_addr, ZvMac::kSize);
            entry.pciBus = onPciBus(name);
            // The entry's position, used by the IPv4 pass to find it.
            indexByName.insert(name, entries.size());
            entries.append(entry);
        }
        // A separate pass attaches IPv4 rows wherever they sit relative to the link rows. Rows for
        // names not in the table are dropped.
        for (ifaddrs* row = addresses; row != nullptr; row = row->ifa_next) {
            if (row->ifa_addr == nullptr || row->ifa_addr->sa_family != AF_INET)
                continue;
            const auto found = indexByName.constFind(QByteArray(row->ifa_name));
            if (found != indexByName.constEnd())
                entries[*found].ipv4.append({dotted(row->ifa_addr), dotted(row->ifa_netmask)});
        }
        return true;
    }
};

} // namespace

const ZvspAdapterTable& ZvspAdapterTable::system()
{
    // Built on the first call and shared by every later caller.
    static const SystemAdapterTable table;
    return table;
}

bool ZvspFixedAdapterTable::read(QVector<ZvspAdapterTableEntry>& out) const
{
    // With readable false, out is left as passed in.
    if (!readable)
        return false;
    out = entries;
    return true;
}

namespace ZvspAdapters {

QVector<ZvspAdapterInfo> enumerate(const ZvspAdapterTable& table)
{
    QVector<ZvspAdapterTableEntry> entries;
    if (!table.read(entries))
        return {};
    // Entries map one to one in table order, and all eight hardware bytes are copied.
    QVector<ZvspAdapterInfo> adapters(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        ZvText::copy(adapters[i].name, entries[i].name);
        ZvText::copy(adapters[i].description, entries[i].description);
        std::memcpy(adapters[i].hardwareAddress, entries[i].hardwareAddress,
                    sizeof adapters[i].hardwareAddress);
        qDebug() << "adapter:" << entries[i].name << entries[i].description;
    }
    return adapters;
}

// Example: "192.168.1" gives 192, 168, 1, 0. Parts after the fourth are ignored.
void parseDotted(const QByteArray& text, qint32* octets)
{
    const QList<QByteArray> parts = text.split('.');
    for (int i = 0; i < 4; ++i)
        octets[i] = i < parts.size() ? ZvText::decimal(parts[i]) : 0;
}

int readAddresses(const char* name, ZvspAdapterAddressList& list, const ZvspAdapterTable& table)
{
    // Cleared before reading, so a failed read and an unknown name both leave count 0. Only the
    // return value tells them apart.
    list = ZvspAdapterAddressList();
    QVector<ZvspAdapterTableEntry> entries;
    if (!table.read(entries))
        return -1;
    for (const ZvspAdapterTableEntry& entry : entries) {
        if (entry.name != name)
            continue;
        for (const auto& pair : entry.ipv4) {
            // Addresses past the sixteenth are dropped without notice, and 0 is still returned.
            if (list.count == ZvspAdapterAddressList::kMaxEntries)
                break;
            ZvspAdapterAddress& address = list.entries[list.count++];
            parseDotted(pair.first, address.address);
            parseDotted(pair.second, address.mask);
            for (int octet = 0; octet < 4; ++octet)
                address.network[octet] = address.address[octet] & address.mask[octet];
        }
        // Only the first entry with this name is used.
        break;
    }
    return 0;
}

int pciAdapterMac(quint8* mac, const ZvspAdapterTable& table)
{
    QVector<ZvspAdapterTableEntry> entries;
    if (!table.read(entries))
        return -1;
    for (const ZvspAdapterTableEntry& entry : entries) {
        // Each match overwrites mac, so the last PCI adapter in table order wins. The description
        // test is case-sensitive.
        if (entry.pciBus || entry.description.contains("PCI"))
            std::memcpy(mac, entry.hardwareAddress, ZvMac::kSize);
    }
    return 0;
}

} // namespace ZvspAdapters
