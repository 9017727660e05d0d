/*
 * Runs one CZvsp search engine per chosen network adapter and turns their answers into device-list
 * updates and Qt signals. refresh() lists the adapters and rebuilds every engine when the adapter
 * count, an adapter's addresses or a search burst calls for it; rebuildEngines keeps m_engines and
 * m_adapters in the same order, so one index finds both. Requests to devices go out through every
 * engine and are first registered in m_pending, which all engines share, so an answer can be
 * matched to its request. Answers arrive through onZvspAnswer, and all but camera search answers
 * are re-posted as queued calls before any signal is emitted.
 */
#include "discovery/DiscoveryService.h"

#include "base/AppConfig.h"
#include "base/DebugPrint.h"
#include "base/Language.h"
#include "discovery/records/DiscoveryMetaTypes.h"
#include "discovery/records/ZvMac.h"

#include <QHostAddress>
#include <cstring>

namespace {

// refresh() sets the busy count to this and each countDown() lowers it by one, so further
// refreshes return -1 until countDown() has run four times.
constexpr int kBusyRefreshes = 4;

// Packs the low byte of each element big-endian first: {192,168,1,10} gives 0xC0A8010A.
quint32 octetsToAddress(const qint32* octets)
{
    return (static_cast<quint32>(octets[0] & 0xff) << 24) | (static_cast<quint32>(octets[1] & 0xff) << 16) |
           (static_cast<quint32>(octets[2] & 0xff) << 8) | static_cast<quint32>(octets[3] & 0xff);
}

// "a.b.c.d" as a host-order number; false for anything else.
bool parseIpv4(const char* text, std::size_t size, quint32& address)
{
    // The length is bounded by size, so a full field with no terminator is read only within its
    // buffer.
    const QString value = QString::fromLatin1(text, static_cast<int>(ZvText::boundedLength(text, size)));
    QHostAddress parsed;
    // IPv6 text parses but is rejected here.
    if (!parsed.setAddress(value) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    address = parsed.toIPv4Address();
    return true;
}

} // namespace

bool DiscoveryService::AdapterAddresses::operator==(const AdapterAddresses& other) const
{
    // Order matters: the same addresses in another order compare unequal and make refresh()
    // rebuild.
    return name == other.name && ZvMac::equal(mac, other.mac) && addresses == other.addresses &&
           masks == other.masks;
}

DiscoveryService::DiscoveryService(QObject* parent)
    : DiscoveryService(Clock::system(), AppConfig::current().compileMode, parent)
{
    // Only this constructor applies the configured device cap; the injectable one keeps the list's
    // own default.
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

// Neither object is owned and both must outlive the service; engines already built keep the old
// ones until the next rebuild.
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
    // Engines are stopped but not destroyed; only destroyEngines, through a rebuild, removes them.
    for (auto& engine : m_engines)
        engine->stop();
    m_started = false;
}

QVector<ZvspAdapterInfo> DiscoveryService::listAdapters() const
{
    QVector<ZvspAdapterInfo> adapters = ZvspAdapters::enumerate(*m_table);
    // An empty name list selects every adapter.
    if (m_adapterNames.isEmpty())
        return adapters;
    QVector<ZvspAdapterInfo> chosen;
    for (const ZvspAdapterInfo& adapter : adapters) {
        // Names are compared exactly, case included, after decoding from the local 8-bit encoding.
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
    // Refused while an earlier refresh is still counting down.
    if (m_busy > 0)
        return -1;
    m_busy = kBusyRefreshes;
    zvPrint(QStringLiteral("Refresh IPC page~\n"));
    m_lists.markRefreshed();
    m_lists.stopTimers();

    const QVector<ZvspAdapterInfo> adapters = listAdapters();
    // A different adapter count rebuilds everything; finding no adapters at all leaves the current
    // engines as they are.
    if (!adapters.isEmpty() && adapters.size() != engineCount()) {
        zvPrint(QStringLiteral("Adapter info for IPC searching has changed~\n"));
        rebuildEngines(adapters);
    } else if (!adapters.isEmpty()) {
        bool changed = false;
        for (int i = 0; i < adapters.size() && !changed; ++i) {
            // Read into a copy: the running engine's own list is what its threads test answers against.
            ZvspAdapterAddressList now;
            ZvspAdapters::readAddresses(m_engines[i]->adapterName(), now, *m_table);
            // Engines and adapters are matched by position, so both rely on the adapter order
            // listAdapters() returns.
            changed = !(addressesOf(adapters[i], now) == m_adapters.value(i));
        }
        // Every running engine searches, those without raw capture over UDP only.
        for (std::size_t i = 0; i < m_engines.size() && !changed; ++i)
            changed = m_engines[i]->isRunning() && m_engines[i]->searchBurst() != 0;
        if (changed)
            rebuildEngines(adapters);
    }
    // Timers restart after every accepted refresh, whether or not anything changed.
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
    // Each engine is stopped before clear() destroys its unique_ptr.
    for (auto& engine : m_engines)
        engine->stop();
    m_engines.clear();
    // Cleared alongside m_engines so the two lists stay index-aligned.
    m_adapters.clear();
}

void DiscoveryService::rebuildEngines(const QVector<ZvspAdapterInfo>& adapters)
{
    destroyEngines();
    // The device lists are emptied, so every device has to answer again to reappear.
    m_lists.clear();
    for (int i = 0; i < adapters.size(); ++i) {
        const ZvspAdapterInfo& adapter = adapters[i];
        // All engines share m_pending, so an answer can match a request whichever adapter sent it.
        auto engine = std::make_unique<CZvsp>(m_clock, *m_opener, *m_table, m_pending);
        engine->setAdapterName(adapter.name);
        engine->setAdapterMac(adapter.hardwareAddress);
        engine->setFilter(ZvspCaptureFilter::forAdapter(adapter.hardwareAddress).toLatin1().constData());
        engine->readAdapterAddresses();
        engine->setSearchRepeats(m_searchRepeats);
        // The snapshot comes from the engine's own address read, the same kind of read refresh()
        // compares against.
        m_adapters.append(addressesOf(adapter, engine->addresses()));
        const int opened = engine->open();
        // 0 starts raw capture and UDP, -2 UDP only; for any other result the engine is kept
        // unstarted so positions still match the adapters.
        if (opened == 0) {
            // i is this engine's position in m_engines.
            engine->start(*this, i);
            engine->searchBurst();
        } else if (opened == -2) {
            // Without raw capture (no capture rights on this adapter) the UDP half still searches.
            engine->startUdpOnly(*this, i);
            engine->searchBurst();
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
    // Success when at least one engine sent; with no engines, or with every send failing, the
    // result is -1.
    return sent > 0 ? 0 : -1;
}

template <typename Send> int DiscoveryService::requestOnEveryEngine(const ZvIpcInfo& camera, Send send)
{
    // Registered with both wall-clock seconds and monotonic milliseconds before any send.
    m_pending.cameras.add(camera, m_clock.wallSeconds(), m_clock.nowMs());
    const int result = onEveryEngine(send);
    // Withdrawn only when no engine managed to send, so no answer is waited for.
    if (result != 0)
        m_pending.cameras.remove(camera.mac, camera.requestKind);
    return result;
}

template <typename Send>
int DiscoveryService::requestOnEveryEngine(ZvspNvrKind kind, const quint8* deviceMac, Send send)
{
    // NVR requests are keyed by kind and the MAC's display text.
    const QString mac = ZvMac::toDisplay(deviceMac);
    m_pending.nvrs.add(kind, mac, m_clock.wallSeconds(), m_clock.nowMs());
    const int result = onEveryEngine(send);
    if (result != 0)
        m_pending.nvrs.remove(kind, mac);
    return result;
}

namespace {

ZvIpcInfo pendingCamera(const quint8* mac, qint32 kind, bool raw)
{
    // Everything but the MAC, the request kind and the path flag keeps its default.
    ZvIpcInfo pending;
    std::memcpy(pending.mac, mac, ZvMac::kSize);
    pending.requestKind = kind;
    pending.rawPath = raw ? 1 : 0;
    return pending;
}

// Challenge, and any value outside the listed enumerators, falls through to the plain challenge
// kind; nvrKind below maps the same way.
qint32 cameraKind(ZvspDocuments::ChallengeKind kind)
{
    switch (kind) {
    case ZvspDocuments::ChallengeKind::QaChallenge:
        return ZvIpcInfo::QaChallenge;
    case ZvspDocuments::ChallengeKind::SetSqaChallenge:
        return ZvIpcInfo::SetSqaChallenge;
    case ZvspDocuments::ChallengeKind::Challenge:
        break;
    }
    return ZvIpcInfo::Challenge;
}

ZvspNvrKind nvrKind(ZvspDocuments::ChallengeKind kind)
{
    switch (kind) {
    case ZvspDocuments::ChallengeKind::QaChallenge:
        return ZvspNvrKind::QaChallenge;
    case ZvspDocuments::ChallengeKind::SetSqaChallenge:
        return ZvspNvrKind::SetSqaChallenge;
    case ZvspDocuments::ChallengeKind::Challenge:
        break;
    }
    return ZvspNvrKind::Challenge;
}

} // namespace

int DiscoveryService::modifyIpc(const ZvIpcInfo& target)
{
    // Registered before it goes out, so that even the quickest answer finds its request; a send that
    // fails on an open adapter stays registered and ends in a time-out.
    ZvIpcInfo pending = target;
    // Registered as a raw modify, while target itself goes unchanged to every engine.
    pending.requestKind = ZvIpcInfo::RawModify;
    pending.rawPath = 1;
    return requestOnEveryEngine(pending, [&](CZvsp& engine) { return engine.modifyIpc(target); });
}

int DiscoveryService::modifyNvr(const ZvNvrCtrl& nvr, const QString& userName, const QString& password)
{
    // NVR modifications are not registered in m_pending.
    return onEveryEngine([&](CZvsp& engine) { return engine.modifyNvr(nvr, userName, password); });
}

int DiscoveryService::sendChallenge(const quint8* deviceMac, const QString& publicKey,
                                    ZvspDocuments::ChallengeKind kind, bool nvr, bool raw)
{
    const auto send = [&](CZvsp& engine) {
        return engine.sendChallenge(deviceMac, publicKey, kind, nvr, raw);
    };
    // The nvr flag picks the pending table: NVR requests by kind and MAC, camera requests by MAC
    // and requestKind.
    if (nvr)
        return requestOnEveryEngine(nvrKind(kind), deviceMac, send);
    return requestOnEveryEngine(pendingCamera(deviceMac, cameraKind(kind), raw), send);
}

int DiscoveryService::sendActivate(const quint8* deviceMac, const QString& password, const QString& keyId,
                                   bool raw, bool nvr)
{
    const auto send = [&](CZvsp& engine) {
        // Plain activation passes no security questions; sendSetSqa uses the same engine call with
        // its three.
        return engine.sendActivate(deviceMac, password, keyId, nullptr, nvr, raw);
    };
    if (nvr)
        return requestOnEveryEngine(ZvspNvrKind::Activate, deviceMac, send);
    return requestOnEveryEngine(pendingCamera(deviceMac, ZvIpcInfo::Activate, raw), send);
}

int DiscoveryService::sendSetSqa(const quint8* deviceMac, const QString& password, const QString& keyId,
                                 const std::array<ZvspDocuments::SecurityQuestion, 3>& questions, bool raw,
                                 bool nvr)
{
    const auto send = [&](CZvsp& engine) {
        return engine.sendActivate(deviceMac, password, keyId, &questions, nvr, raw);
    };
    if (nvr)
        return requestOnEveryEngine(ZvspNvrKind::SetSqa, deviceMac, send);
    return requestOnEveryEngine(pendingCamera(deviceMac, ZvIpcInfo::SetSqa, raw), send);
}

bool DiscoveryService::excludedFromFilter(const ZvIpcInfo& record, int adapterIndex) const
{
    const bool activated = record.activeStatus == 1;
    // Mode 1 filters on activation alone and ignores addresses.
    if (m_filterMode == 1)
        return !activated;
    quint32 device = 0;
    quint32 deviceMask = 0;
    // A bad adapter index or an unparseable device address or mask excludes the record.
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
    // No adapter address matched, so the device is excluded whatever its state.
    return true;
}

void DiscoveryService::onZvspAnswer(const ZvspAnswer& answer, int adapterIndex)
{
    switch (answer.recipient) {
    case ZvspAnswer::Recipient::Camera:
        onCameraAnswer(answer, adapterIndex);
        return;
    case ZvspAnswer::Recipient::NvrFound: {
        const ZvNvrCtrl nvr = answer.nvr;
        // The NVR record is copied into the lambda, so the queued call does not refer to answer
        // later.
        QMetaObject::invokeMethod(
            this, [this, nvr] { emit nvrFound(nvr); }, Qt::QueuedConnection);
        return;
    }
    case ZvspAnswer::Recipient::NvrModify: {
        const QString mac = answer.mac;
        const int code = answer.result;
        QMetaObject::invokeMethod(
            this, [this, mac, code] { emit nvrModifyAnswered(mac, code); }, Qt::QueuedConnection);
        return;
    }
    case ZvspAnswer::Recipient::NvrResult: {
        const int kind = static_cast<int>(answer.nvrKind);
        const int result = answer.result;
        const QString mac = answer.mac;
        const QString keyId = answer.record.keyId;
        const QString challengeKey = QString::fromUtf8(ZvText::bytes(answer.record.challengeKey));
        // All values are copied first; the signal fires later from this object's event loop.
        QMetaObject::invokeMethod(
            this,
            [this, kind, result, mac, keyId, challengeKey] {
                emit nvrResult(kind, result, mac, keyId, challengeKey);
            },
            Qt::QueuedConnection);
        return;
    }
    }
}

void DiscoveryService::onCameraAnswer(const ZvspAnswer& answer, int adapterIndex)
{
    const ZvspCameraEvent event{answer.event, adapterIndex, answer.record};
    switch (answer.event) {
    case ZvspEvent::RawSearch:
    case ZvspEvent::UdpSearch:
        // Search answers update the lists within this call, not through a queued call.
        m_lists.addOrUpdate(answer.record, excludedFromFilter(answer.record, adapterIndex));
        return;
    case ZvspEvent::RawModify:
    case ZvspEvent::UdpModify:
        QMetaObject::invokeMethod(
            this, [this, event] { deliverModifyAnswer(event); }, Qt::QueuedConnection);
        return;
    case ZvspEvent::Challenge:
    case ZvspEvent::Activate:
    case ZvspEvent::SetSqaChallenge:
    case ZvspEvent::SetSqa:
    case ZvspEvent::QaChallenge:
        QMetaObject::invokeMethod(
            this, [this, event] { deliverActivationEvent(event); }, Qt::QueuedConnection);
        return;
    }
}

void DiscoveryService::deliverModifyAnswer(const ZvspCameraEvent& answer)
{
    // Only a success changes the stored entry and emits sig_modifyIpcSuccess; ipcModifyAnswered
    // goes out for every result.
    if (answer.record.result == ZvIpcInfo::Success) {
        m_lists.applyModification(answer.record);
        emit sig_modifyIpcSuccess(ZvMac::toDisplay(answer.record.mac));
    }
    emit ipcModifyAnswered(answer);
}

void DiscoveryService::deliverActivationEvent(const ZvspCameraEvent& answer)
{
    if (answer.event == ZvspEvent::Activate && answer.record.result == ZvIpcInfo::Success) {
        // The camera's entry says activated from now on and it joins the filtered list when it is
        // reachable, without waiting for its next search answer.
        const ZvIpcInfoEx* item = m_lists.find(ZvMac::toDisplay(answer.record.mac));
        // A camera missing from the lists gets no update here; only the signal is emitted.
        if (item) {
            ZvIpcInfo activated;
            std::memcpy(activated.mac, answer.record.mac, ZvMac::kSize);
            ZvText::copy(activated.ipv4Address, item->ipv4Address());
            ZvText::copy(activated.subnetMask, item->subnetMask());
            activated.activeStatus = 1;
            // The minimal record carries just the stored addresses and activeStatus 1, so
            // excludedFromFilter gives the verdict a search answer would.
            m_lists.applyActivation(activated.mac, excludedFromFilter(activated, answer.adapterIndex));
        }
    }
    emit ipcActivationEvent(answer);
}

QString DiscoveryService::modifyFailureText(const ZvspSearchRecord& record, bool activated)
{
    // Checks run in this order, so a time-out wins over every other flag.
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
    // On an activated camera any result text, whatever it says, is reported as the WiFi segment
    // conflict.
    if (activated && !record.resultText.isEmpty())
        return langText(83014, QStringLiteral("Ip network segment conflicts with the wiFi module."));
    if (activated)
        return langText(
            83000, QStringLiteral(
                       "Fail to modify IP, port, netmask, gateway, DNS. Username or password is incorrect."));
    // Everything left over is for a camera that is not activated and gets the activation prompt.
    return langText(83012, QStringLiteral("is not activated, please activate the camera first."));
}
