#include "discovery/DiscoveryService.h"

#include "base/AppConfig.h"
#include "base/DebugPrint.h"
#include "base/Language.h"
#include "discovery/engine/CZvsp.h"
#include "discovery/records/DiscoveryMetaTypes.h"
#include "discovery/records/ZvMac.h"

#include <QHostAddress>

namespace {

constexpr int kBusyRefreshes = 4;

quint32 octetsToAddress(const qint32* octets)
{
    return (static_cast<quint32>(octets[0] & 0xff) << 24) | (static_cast<quint32>(octets[1] & 0xff) << 16) |
           (static_cast<quint32>(octets[2] & 0xff) << 8) | static_cast<quint32>(octets[3] & 0xff);
}

// "a.b.c.d" as a host-order number; false for anything else.
bool parseIpv4(const char* text, std::size_t size, quint32& address)
{
    const QString value = QString::fromLatin1(text, static_cast<int>(ZvText::boundedLength(text, size)));
    QHostAddress parsed;
    if (!parsed.setAddress(value) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    address = parsed.toIPv4Address();
    return true;
}

} // namespace

bool DiscoveryService::AdapterAddresses::operator==(const AdapterAddresses& other) const
{
    return name == other.name && ZvMac::equal(mac, other.mac) && addresses == other.addresses &&
           masks == other.masks;
}

DiscoveryService::DiscoveryService(QObject* parent)
    : DiscoveryService(Clock::system(), AppConfig::current().compileMode, parent)
{
    m_lists.setMaxDevices(DeviceListCap::configuredMax());
}

DiscoveryService::DiscoveryService(Clock& clock, int compileMode, QObject* parent)
    : QObject(parent), m_clock(clock), m_opener(&CaptureOpener::system()),
      m_table(&ZvspAdapterTable::system()), m_lists(clock, compileMode)
{
    registerDiscoveryMetaTypes();
    qRegisterMetaType<ZvspCameraEvent>("ZvspCameraEvent");
}

DiscoveryService::~DiscoveryService()
{
    stop();
}

void DiscoveryService::setPlatform(CaptureOpener& opener, const ZvspAdapterTable& table)
{
    m_opener = &opener;
    m_table = &table;
}

void DiscoveryService::setAdapterNames(const QStringList& names)
{
    m_adapterNames = names;
}

void DiscoveryService::setFilterMode(int mode)
{
    m_filterMode = mode;
}

int DiscoveryService::engineCount() const
{
    return static_cast<int>(m_engines.size());
}

void DiscoveryService::start()
{
    m_started = true;
    refresh();
}

void DiscoveryService::stop()
{
    m_lists.stopTimers();
    for (auto& engine : m_engines)
        engine->stop();
    m_started = false;
}

QVector<ZvspAdapterInfo> DiscoveryService::listAdapters() const
{
    QVector<ZvspAdapterInfo> adapters = ZvspAdapters::enumerate(*m_table);
    if (m_adapterNames.isEmpty())
        return adapters;
    QVector<ZvspAdapterInfo> chosen;
    for (const ZvspAdapterInfo& adapter : adapters) {
        if (m_adapterNames.contains(QString::fromLocal8Bit(adapter.name)))
            chosen.append(adapter);
    }
    return chosen;
}

DiscoveryService::AdapterAddresses DiscoveryService::addressesOf(const ZvspAdapterInfo& adapter,
                                                                 const ZvspAdapterAddressList& list) const
{
    AdapterAddresses addresses;
    addresses.name = QString::fromLocal8Bit(adapter.name);
    std::copy(adapter.hardwareAddress, adapter.hardwareAddress + ZvMac::kSize, addresses.mac);
    for (int i = 0; i < list.count; ++i) {
        addresses.addresses.append(octetsToAddress(list.entries[i].address));
        addresses.masks.append(octetsToAddress(list.entries[i].mask));
    }
    return addresses;
}

int DiscoveryService::refresh()
{
    if (m_busy > 0)
        return -1;
    m_busy = kBusyRefreshes;
    zvPrint(QStringLiteral("Refresh IPC page~\n"));
    m_lists.markRefreshed();
    m_lists.stopTimers();

    const QVector<ZvspAdapterInfo> adapters = listAdapters();
    if (!adapters.isEmpty() && adapters.size() != engineCount()) {
        zvPrint(QStringLiteral("Adapter info for IPC searching has changed~\n"));
        rebuildEngines(adapters);
    } else if (!adapters.isEmpty()) {
        bool changed = false;
        for (int i = 0; i < adapters.size() && !changed; ++i) {
            // Read into a copy: the running engine's own list is what its threads test answers against.
            ZvspAdapterAddressList now;
            ZvspAdapters::readAddresses(m_engines[i]->adapterMac(), now, *m_table);
            changed = !(addressesOf(adapters[i], now) == m_adapters.value(i));
        }
        for (std::size_t i = 0; i < m_engines.size() && !changed; ++i)
            changed = m_engines[i]->isOpen() && m_engines[i]->sendSearch() != 0;
        if (changed) {
            rebuildEngines(adapters);
        } else {
            for (auto& engine : m_engines)
                engine->startUdpSearch();
        }
    }
    m_lists.startTimers();
    emit refreshed(engineCount());
    return 0;
}

void DiscoveryService::countDown()
{
    if (m_busy > 0)
        --m_busy;
}

void DiscoveryService::destroyEngines()
{
    for (auto& engine : m_engines)
        engine->stop();
    m_engines.clear();
    m_adapters.clear();
}

void DiscoveryService::rebuildEngines(const QVector<ZvspAdapterInfo>& adapters)
{
    destroyEngines();
    m_lists.clear();
    for (int i = 0; i < adapters.size(); ++i) {
        const ZvspAdapterInfo& adapter = adapters[i];
        auto engine = std::make_unique<CZvsp>(m_clock, *m_opener, *m_table);
        engine->setAdapterName(adapter.name);
        engine->setAdapterMac(adapter.hardwareAddress);
        engine->setFilter(ZvspCaptureFilter::forAdapter(adapter.hardwareAddress).toLatin1().constData());
        engine->readAdapterAddresses();
        m_adapters.append(addressesOf(adapter, engine->addresses()));
        engine->setNvrCallbacks(&DiscoveryService::onNvrFound, &DiscoveryService::onNvrModify,
                                &DiscoveryService::onNvrResult, this);
        const int opened = engine->open();
        if (opened == 0) {
            engine->start(&DiscoveryService::onCameraAnswer, i, this);
            engine->sendSearch();
            engine->startUdpSearch();
        } else if (opened == -2) {
            // Without raw capture (no capture rights on this adapter) the UDP half still searches.
            engine->startUdpOnly(&DiscoveryService::onCameraAnswer, i, this);
        }
        m_engines.push_back(std::move(engine));
    }
}

void DiscoveryService::startNvrSearch()
{
    for (auto& engine : m_engines)
        engine->startUdpSearch();
}

template <typename Send> int DiscoveryService::onEveryEngine(Send send)
{
    int sent = 0;
    for (auto& engine : m_engines) {
        if (send(*engine) == 0)
            ++sent;
    }
    return sent > 0 ? 0 : -1;
}

int DiscoveryService::modifyIpc(const ZvIpcInfo& target)
{
    return onEveryEngine([&](CZvsp& engine) { return engine.modifyIpc(target); });
}

int DiscoveryService::modifyNvr(const ZvNvrCtrl& nvr, const QString& userName, const QString& password)
{
    return onEveryEngine([&](CZvsp& engine) { return engine.modifyNvr(nvr, userName, password); });
}

int DiscoveryService::sendChallenge(const quint8* deviceMac, const QString& publicKey,
                                    ZvspDocuments::ChallengeKind kind, bool nvr, bool raw)
{
    return onEveryEngine(
        [&](CZvsp& engine) { return engine.sendChallenge(deviceMac, publicKey, kind, nvr, raw); });
}

int DiscoveryService::sendActivate(const quint8* deviceMac, const QString& password, const QString& keyId,
                                   bool raw, bool nvr)
{
    return onEveryEngine(
        [&](CZvsp& engine) { return engine.sendActivate(deviceMac, password, keyId, nullptr, nvr, raw); });
}

int DiscoveryService::sendSetSqa(const quint8* deviceMac, const QString& password, const QString& keyId,
                                 const std::array<ZvspDocuments::SecurityQuestion, 3>& questions, bool raw,
                                 bool nvr)
{
    return onEveryEngine(
        [&](CZvsp& engine) { return engine.sendActivate(deviceMac, password, keyId, &questions, nvr, raw); });
}

bool DiscoveryService::excludedFromFilter(const ZvspSearchRecord& record, int adapterIndex) const
{
    const bool activated = record.activeStatus == 1;
    if (m_filterMode == 1)
        return !activated;
    quint32 device = 0;
    quint32 deviceMask = 0;
    if (adapterIndex < 0 || adapterIndex >= engineCount() ||
        !parseIpv4(record.ipv4Address, sizeof record.ipv4Address, device) ||
        !parseIpv4(record.subnetMask, sizeof record.subnetMask, deviceMask))
        return true;
    const ZvspAdapterAddressList& list = m_engines[static_cast<std::size_t>(adapterIndex)]->addresses();
    for (int i = 0; i < list.count; ++i) {
        const quint32 address = octetsToAddress(list.entries[i].address);
        const quint32 mask = octetsToAddress(list.entries[i].mask);
        const quint32 network = octetsToAddress(list.entries[i].network);
        if ((address & deviceMask) == (device & deviceMask) && (device & mask) == network)
            return !activated;
    }
    return true;
}

void DiscoveryService::onCameraAnswer(int event, ZvspSearchRecord* record, int adapterIndex, void* owner)
{
    auto* self = static_cast<DiscoveryService*>(owner);
    switch (event) {
    case 1:
    case 4:
        self->m_lists.addOrUpdate(*record, self->excludedFromFilter(*record, adapterIndex));
        return;
    case 3:
    case 6: {
        const ZvspCameraEvent answer{event, adapterIndex, *record};
        QMetaObject::invokeMethod(
            self, [self, answer] { self->deliverModifyAnswer(answer); }, Qt::QueuedConnection);
        return;
    }
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: {
        const ZvspCameraEvent answer{event, adapterIndex, *record};
        QMetaObject::invokeMethod(
            self, [self, answer] { emit self->ipcActivationEvent(answer); }, Qt::QueuedConnection);
        return;
    }
    default:
        return;
    }
}

void DiscoveryService::deliverModifyAnswer(const ZvspCameraEvent& answer)
{
    if (answer.record.result == ZvIpcInfo::Success) {
        m_lists.applyModification(answer.record);
        emit sig_modifyIpcSuccess(ZvMac::toDisplay(answer.record.mac));
    }
    emit ipcModifyAnswered(answer);
}

void DiscoveryService::onNvrFound(void* owner, const ZvNvrCtrl& nvr)
{
    auto* self = static_cast<DiscoveryService*>(owner);
    QMetaObject::invokeMethod(
        self, [self, nvr] { emit self->nvrFound(nvr); }, Qt::QueuedConnection);
}

void DiscoveryService::onNvrModify(const QString& mac, int code, void* owner)
{
    auto* self = static_cast<DiscoveryService*>(owner);
    QMetaObject::invokeMethod(
        self, [self, mac, code] { emit self->nvrModifyAnswered(mac, code); }, Qt::QueuedConnection);
}

void DiscoveryService::onNvrResult(int kind, int result, const QString& mac, const QString& keyId,
                                   const QString& challengeKey, QString& reference, void* owner)
{
    Q_UNUSED(reference)
    auto* self = static_cast<DiscoveryService*>(owner);
    QMetaObject::invokeMethod(
        self,
        [self, kind, result, mac, keyId, challengeKey] {
            emit self->nvrResult(kind, result, mac, keyId, challengeKey);
        },
        Qt::QueuedConnection);
}

QString DiscoveryService::modifyFailureText(const ZvspSearchRecord& record, bool activated)
{
    if (record.result == ZvIpcInfo::TimedOut)
        return langText(
            85008, QStringLiteral("Fail to modify IP, port, netmask, gateway, DNS. connection timed out."));
    if (record.result == ZvIpcInfo::Failed && record.wifiConflict)
        return langText(83014, QStringLiteral("Ip network segment conflicts with the wiFi module."));
    if (record.result == ZvIpcInfo::PortsOnOneSubnet)
        return langText(83015,
                        QStringLiteral("Please configure the two network ports on different subnets."));
    if (record.result == ZvIpcInfo::DeviceNameInvalid)
        return langText(83016, QStringLiteral("Device name is invalid."));
    if (activated && !record.resultText.isEmpty())
        return langText(83014, QStringLiteral("Ip network segment conflicts with the wiFi module."));
    if (activated)
        return langText(
            83000, QStringLiteral(
                       "Fail to modify IP, port, netmask, gateway, DNS. Username or password is incorrect."));
    return langText(83012, QStringLiteral("is not activated, please activate the camera first."));
}
