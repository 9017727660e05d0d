/*
 * Collects the addresses that discovered devices hold now. Cameras are read straight from the
 * discovery service's lists, and recorders come from its nvrFound signal into a hash keyed by MAC
 * that records when each was last seen. devices() merges both, marks recorders with true and
 * leaves out any recorder not seen within kRecorderFreshMs.
 */
#include "ipc/DiscoveredAddresses.h"

#include "discovery/DiscoveryService.h"
#include "discovery/records/ZvMac.h"

DiscoveredAddresses::DiscoveredAddresses(DiscoveryService& service, Clock& clock, QObject* parent)
    : QObject(parent), m_service(service), m_clock(clock)
{
    connect(&m_service, &DiscoveryService::nvrFound, this, &DiscoveredAddresses::noteRecorder);
}

void DiscoveredAddresses::noteRecorder(const ZvNvrCtrl& nvr)
{
    const QString mac = ZvMac::normalized(nvr.mac());
    const qint64 now = m_clock.nowMs();
    // Stale entries are swept only when the table is full and the MAC is new; a known MAC is
    // always refreshed. If the sweep frees no room, the answer is dropped.
    if (m_recorders.size() >= kMaxRecorders && !m_recorders.contains(mac)) {
        for (auto it = m_recorders.begin(); it != m_recorders.end();)
            it = now - it->seenMs > kRecorderFreshMs ? m_recorders.erase(it) : std::next(it);
        if (m_recorders.size() >= kMaxRecorders)
            return;
    }
    // insert replaces an existing entry, which updates its address and last-seen time.
    m_recorders.insert(mac, Recorder{nvr.ipv4Address().trimmed(), now});
}

QVector<AddressPlan::KnownDevice> DiscoveredAddresses::devices() const
{
    QVector<AddressPlan::KnownDevice> devices;
    for (const ZvIpcInfoEx* camera : m_service.lists()->allItems())
        devices.append({camera->mac(), camera->ipv4Address().trimmed(), false});
    const qint64 now = m_clock.nowMs();
    for (auto it = m_recorders.cbegin(); it != m_recorders.cend(); ++it) {
        if (now - it->seenMs <= kRecorderFreshMs)
            devices.append({it.key(), it->address, true});
    }
    return devices;
}
