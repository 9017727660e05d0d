#include "discovery/engine/CZvsp.h"

#include "base/DebugPrint.h"
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/engine/ZvspPendingTable.h"
#include "discovery/records/ZvMac.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kReceiveBufferBytes = 1 << 20;
constexpr int kPendingCheckSleepMs = 50;
constexpr int kPendingCheckSkipEvery = 20;
// Upper bound of an idle checker's sleep; registrations and stop() wake it at once.
constexpr int kPendingIdleWaitMs = 1000;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

quint32 toAddress(const qint32* octets)
{
    return (static_cast<quint32>(octets[0] & 0xff) << 24) | (static_cast<quint32>(octets[1] & 0xff) << 16) |
           (static_cast<quint32>(octets[2] & 0xff) << 8) | static_cast<quint32>(octets[3] & 0xff);
}

void closeSocket(int& socket)
{
    if (socket >= 0)
        ::close(socket);
    socket = -1;
}

int setFlag(int socket, int level, int option, int value)
{
    return ::setsockopt(socket, level, option, &value, sizeof value);
}

sockaddr_in endpoint(quint32 address, quint16 port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    where.sin_port = htons(port);
    return where;
}

// Camera time-outs report with the event code of the request kind.
int eventForKind(qint32 kind)
{
    switch (kind) {
    case ZvIpcInfo::RawModify:
        return ZvspAnswer::RawModify;
    case ZvIpcInfo::UdpModify:
        return ZvspAnswer::UdpModify;
    default:
        return kind;
    }
}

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

qint32 nvrKind(ZvspDocuments::ChallengeKind kind)
{
    switch (kind) {
    case ZvspDocuments::ChallengeKind::QaChallenge:
        return ZvspNvrPendingTable::QaChallenge;
    case ZvspDocuments::ChallengeKind::SetSqaChallenge:
        return ZvspNvrPendingTable::SetSqaChallenge;
    case ZvspDocuments::ChallengeKind::Challenge:
        break;
    }
    return ZvspNvrPendingTable::Challenge;
}

} // namespace

CZvsp::CZvsp() : CZvsp(Clock::system(), CaptureOpener::system(), ZvspAdapterTable::system()) {}

CZvsp::CZvsp(Clock& clock, CaptureOpener& opener, const ZvspAdapterTable& table)
    : m_clock(clock), m_opener(opener), m_table(table)
{
    quint8 pciMac[6] = {};
    ZvspAdapters::pciAdapterMac(pciMac, m_table);
    setFilter(ZvspCaptureFilter::initial(pciMac).toLatin1().constData());
}

CZvsp::~CZvsp()
{
    stop();
}

void CZvsp::setAdapterName(const char* name)
{
    ZvText::copyBounded(m_deviceName, sizeof m_deviceName, name, std::strlen(name));
}

void CZvsp::setAdapterMac(const quint8* mac)
{
    std::memcpy(m_mac, mac, ZvMac::kSize);
}

void CZvsp::setFilter(const char* filter)
{
    ZvText::copyBounded(m_filter, sizeof m_filter, filter, std::strlen(filter));
}

int CZvsp::readAdapterAddresses()
{
    return ZvspAdapters::readAddresses(m_mac, m_addresses, m_table);
}

int CZvsp::open()
{
    if (m_open)
        return 0;
    if (m_deviceName[0] == '\0') {
        zvPrint(QStringLiteral("Init Pcap Fail.NO Adapter.\n"));
        return -1;
    }
    m_capture = m_opener.open(QString::fromLocal8Bit(m_deviceName));
    if (!m_capture)
        return -2;
    m_running = true;
    m_open = true;
    m_checkThread = std::thread(&CZvsp::pendingCheckLoop, this);
    return 0;
}

int CZvsp::start(ZvspCallback callback, int adapterIndex, void* owner)
{
    if (!m_open)
        return -1;
    {
        std::lock_guard<std::mutex> locker(m_callbackMutex);
        m_callback = callback;
        m_adapterIndex = adapterIndex;
        m_owner = owner;
    }
    if (!m_captureThread.joinable())
        m_captureThread = std::thread(&CZvsp::captureLoop, this);
    if (!m_receiveThread.joinable())
        m_receiveThread = std::thread(&CZvsp::udpReceiveLoop, this);
    return 0;
}

int CZvsp::startUdpOnly(ZvspCallback callback, int adapterIndex, void* owner)
{
    if (m_running)
        return -1;
    {
        std::lock_guard<std::mutex> locker(m_callbackMutex);
        m_callback = callback;
        m_adapterIndex = adapterIndex;
        m_owner = owner;
    }
    m_running = true;
    m_checkThread = std::thread(&CZvsp::pendingCheckLoop, this);
    m_receiveThread = std::thread(&CZvsp::udpReceiveLoop, this);
    m_searchThread = std::thread(&CZvsp::udpSearchLoop, this);
    return 0;
}

void CZvsp::setNvrCallbacks(ZvspNvrFoundCallback found, ZvspNvrModifyCallback modify,
                            ZvspNvrResultCallback result, void* owner)
{
    std::lock_guard<std::mutex> locker(m_callbackMutex);
    m_nvrFound = found;
    m_nvrModify = modify;
    m_nvrResult = result;
    m_nvrOwner = owner;
}

int CZvsp::sendSearch()
{
    if (!m_open || !m_capture)
        return -1;
    if (m_capture->send(ZvspFrames::searchRequest(m_mac)) != 0) {
        zvPrint(QStringLiteral("Send Packet Failed.\n"));
        return -1;
    }
    return 0;
}

int CZvsp::startUdpSearch()
{
    if (!m_running)
        return -1;
    if (!m_searchThread.joinable())
        m_searchThread = std::thread(&CZvsp::udpSearchLoop, this);
    return 0;
}

void CZvsp::joinThread(std::thread& thread)
{
    if (thread.joinable())
        thread.join();
}

void CZvsp::stop()
{
    m_running = false;
    ZvspPendingWake::instance().wakeAll();
    joinThread(m_checkThread);
    joinThread(m_captureThread);
    if (m_capture)
        m_capture->close();
    m_capture.reset();
    m_open = false;
    m_udpReady = false;
    // Shutting the socket down wakes a receiver that waits for the next datagram.
    const int receiveSocket = m_receiveSocket.exchange(-1);
    if (receiveSocket >= 0) {
        ::shutdown(receiveSocket, SHUT_RDWR);
        joinThread(m_receiveThread);
        ::close(receiveSocket);
    }
    joinThread(m_receiveThread);
    joinThread(m_searchThread);
    std::lock_guard<std::mutex> locker(m_sendMutex);
    closeSocket(m_sendSocket);
}

quint32 CZvsp::firstAddress() const
{
    for (int i = 0; i < m_addresses.count; ++i) {
        const quint32 address = toAddress(m_addresses.entries[i].address);
        if (address != 0)
            return address;
    }
    return 0;
}

void CZvsp::captureLoop()
{
    if (!m_open || !m_capture)
        return;
    if (m_filter[0] == '\0') {
        zvPrint(QStringLiteral("Not Set the Filter."));
        return;
    }
    if (m_capture->setFilter(QString::fromLatin1(m_filter)) != 0)
        return;
    while (m_running) {
        const char* data = nullptr;
        std::size_t size = 0;
        const CaptureHandle::Next next = m_capture->next(&data, &size);
        if (next == CaptureHandle::Next::Error)
            break;
        if (next == CaptureHandle::Next::Frame)
            handleFrame(data, size);
    }
}

void CZvsp::udpReceiveLoop()
{
    const quint32 address = firstAddress();
    if (address == 0) {
        zvPrint(QStringLiteral("recv ip is 0.0.0.0"));
        return;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        zvPrint(QStringLiteral("recv socket failed:") + errnoText());
        return;
    }
    const auto fail = [&fd](const QString& text) {
        zvPrint(text);
        closeSocket(fd);
    };
    if (setFlag(fd, SOL_SOCKET, SO_REUSEADDR, 1) != 0)
        return fail(QStringLiteral("recv setsockopet reuse error\n"));
    if (setFlag(fd, SOL_SOCKET, SO_RCVBUF, kReceiveBufferBytes) != 0)
        zvPrint(QStringLiteral("recv setsockopet SO_RCVBUF error\n"));
    if (setFlag(fd, IPPROTO_IP, IP_MULTICAST_LOOP, 1) != 0)
        return fail(QStringLiteral("recv set IP_MULTICAST_LOOP failed"));
    // Only the group traffic of this adapter: another engine's socket takes its own adapter's.
    setFlag(fd, IPPROTO_IP, IP_MULTICAST_ALL, 0);
    // The flag is checked between datagrams even when nothing arrives.
    const timeval wait{0, 250000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const sockaddr_in any = endpoint(INADDR_ANY, kPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return fail(QStringLiteral("recv bind failed:") + errnoText());
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = inet_addr(kGroup);
    membership.imr_interface.s_addr = htonl(address);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return fail(QStringLiteral("recv setsockopt failed"));

    int expected = -1;
    if (!m_running || !m_receiveSocket.compare_exchange_strong(expected, fd)) {
        closeSocket(fd);
        return;
    }
    char buffer[ZvspDocuments::kMaxDatagramSize];
    while (m_running) {
        const ssize_t received = ::recvfrom(fd, buffer, sizeof buffer, 0, nullptr, nullptr);
        if (received > 0) {
            handleDatagram(buffer, static_cast<std::size_t>(received));
        } else if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && m_running) {
            zvPrint(QStringLiteral("udpp recvfrom failed:") + errnoText());
            sleepMs(100);
        }
    }
    // Still ours when stop() came before the socket was published: close it here.
    int mine = fd;
    if (m_receiveSocket.compare_exchange_strong(mine, -1))
        ::close(fd);
}

bool CZvsp::ensureSendSocket()
{
    if (m_sendSocket >= 0)
        return true;
    const quint32 address = firstAddress();
    if (address == 0) {
        zvPrint(QStringLiteral("send ip is 0.0.0.0"));
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        zvPrint(QStringLiteral("send socket failed:") + errnoText());
        return false;
    }
    const sockaddr_in local = endpoint(address, kPort);
    if (setFlag(fd, SOL_SOCKET, SO_REUSEADDR, 1) != 0) {
        zvPrint(QStringLiteral("send setsockopet reuse error\n"));
        closeSocket(fd);
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        zvPrint(QStringLiteral("udpp send bind failed."));
        closeSocket(fd);
        return false;
    }
    // Binding does not choose the interface of multicast on this platform; the adapter must.
    in_addr interface {};
    interface.s_addr = htonl(address);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface);
    setFlag(fd, SOL_SOCKET, SO_BROADCAST, 1);
    m_sendSocket = fd;
    m_udpReady = true;
    return true;
}

int CZvsp::sendDatagram(const QByteArray& datagram)
{
    if (datagram.isEmpty())
        return -1;
    std::lock_guard<std::mutex> locker(m_sendMutex);
    if (!ensureSendSocket())
        return -1;
    const sockaddr_in group = endpoint(ntohl(inet_addr(kGroup)), kPort);
    const ssize_t sent = ::sendto(m_sendSocket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&group), sizeof group);
    return sent == datagram.size() ? 0 : -1;
}

void CZvsp::udpSearchLoop()
{
    {
        std::lock_guard<std::mutex> locker(m_sendMutex);
        if (!ensureSendSocket())
            return;
    }
    m_searchRound = 0;
    while (m_running) {
        if (m_searchRound % kSearchRounds == 0) {
            sleepMs(200);
            if (sendDatagram(ZvspDocuments::searchRequest(ZvspDocuments::requestId(m_mac), true)) != 0)
                zvPrint(QStringLiteral("nvr udpp sendto failed."));
            if (sendDatagram(ZvspDocuments::searchRequest(ZvspDocuments::requestId(m_mac), false)) != 0)
                zvPrint(QStringLiteral("udpp sendto failed."));
        }
        if (++m_searchRound == kSearchRounds + 1)
            m_searchRound = 1;
        sleepMs(100);
    }
}

void CZvsp::pendingCheckLoop()
{
    int round = 0;
    ZvspPendingWake& wake = ZvspPendingWake::instance();
    while (m_running) {
        // Read before looking at the tables, so that a request registered in between is not slept through.
        const quint64 seen = wake.generation();
        if (++round % kPendingCheckSkipEvery != 0)
            checkPending();
        if (ZvspPendingTable::instance().waiting() == 0 && ZvspNvrPendingTable::instance().waiting() == 0)
            wake.waitForChange(seen, kPendingIdleWaitMs);
        else
            sleepMs(kPendingCheckSleepMs);
    }
}

void CZvsp::checkPending()
{
    std::lock_guard<std::mutex> locker(m_callbackMutex);
    const qint64 now = m_clock.nowMs();
    // Without a receiver a time-out would vanish; another engine (or a later round) reports it.
    if (m_callback) {
        for (const ZvIpcInfo& expired : ZvspPendingTable::instance().takeExpired(now)) {
            ZvspSearchRecord record;
            static_cast<ZvIpcInfo&>(record) = expired;
            m_callback(eventForKind(expired.requestKind), &record, m_adapterIndex, m_owner);
        }
    }
    if (m_nvrResult) {
        for (const ZvspNvrPendingTable::Entry& expired : ZvspNvrPendingTable::instance().takeExpired(now)) {
            QString reference;
            m_nvrResult(expired.kind, ZvIpcInfo::TimedOut, expired.mac, QString(), QString(), reference,
                        m_nvrOwner);
        }
    }
}

void CZvsp::handleFrame(const char* data, std::size_t size)
{
    ZvspAnswer answer;
    if (ZvspAnswers::decodeFrame(data, size, m_mac, answer))
        dispatch(answer);
}

void CZvsp::handleDatagram(const char* data, std::size_t size)
{
    ZvspAnswer answer;
    if (ZvspAnswers::decodeDatagram(data, size, m_mac, answer))
        dispatch(answer);
}

void CZvsp::dispatch(ZvspAnswer& answer)
{
    std::lock_guard<std::mutex> locker(m_callbackMutex);
    switch (answer.recipient) {
    case ZvspAnswer::Recipient::Camera: {
        if (answer.answersPendingRequest()) {
            ZvIpcInfo pending;
            const bool matched = ZvspPendingTable::instance().take(answer.record.mac, &pending);
            // Each request ends once: an answer to a request already answered (sent on several
            // adapters) or already timed out is a late copy. UDP modify answers are never registered.
            if (!matched && answer.event != ZvspAnswer::UdpModify)
                return;
            if (matched)
                answer.record.rawPath = pending.rawPath;
        }
        if (m_callback)
            m_callback(answer.event, &answer.record, m_adapterIndex, m_owner);
        return;
    }
    case ZvspAnswer::Recipient::NvrFound:
        if (m_nvrFound)
            m_nvrFound(m_nvrOwner, answer.nvr);
        return;
    case ZvspAnswer::Recipient::NvrModify:
        ZvspNvrPendingTable::instance().take(answer.mac);
        if (m_nvrModify)
            m_nvrModify(answer.mac, answer.result, m_nvrOwner);
        return;
    case ZvspAnswer::Recipient::NvrResult: {
        if (!ZvspNvrPendingTable::instance().take(answer.mac))
            return;
        QString reference;
        if (m_nvrResult)
            m_nvrResult(answer.event, answer.result, answer.mac, answer.record.keyId,
                        QString::fromUtf8(answer.record.challengeKey), reference, m_nvrOwner);
        return;
    }
    }
}

int CZvsp::modifyIpc(const ZvIpcInfo& target)
{
    if (!m_open || !m_capture)
        return -1;
    const QByteArray frame = ZvspFrames::modifyRequest(m_mac, target);
    if (frame.isEmpty())
        return -1;
    ZvIpcInfo pending = target;
    pending.requestKind = ZvIpcInfo::RawModify;
    pending.rawPath = 1;
    // Registered before it goes out, so that even the quickest answer finds its request; a failed send
    // stays registered and ends in a time-out.
    ZvspPendingTable::instance().add(pending, m_clock.wallSeconds(), m_clock.nowMs());
    if (m_capture->send(frame) != 0)
        zvPrint(QStringLiteral("Send Packet Failed.\n"));
    return 0;
}

int CZvsp::modifyNvr(const ZvNvrCtrl& nvr, const QString& userName, const QString& password)
{
    if (!m_running)
        return -1;
    return sendDatagram(
        ZvspDocuments::nvrModifyRequest(ZvspDocuments::requestId(m_mac), nvr, userName, password));
}

int CZvsp::sendDocument(const QByteArray& datagram, int rawCommand, bool raw)
{
    if (datagram.isEmpty())
        return -1;
    if (!raw)
        return sendDatagram(datagram);
    const QByteArray frame = ZvspFrames::documentRequest(m_mac, rawCommand, datagram);
    if (!m_capture || frame.isEmpty())
        return -1;
    if (m_capture->send(frame) != 0) {
        zvPrint(m_capture->errorText());
        zvPrint(QStringLiteral("#####Send Packet Failed.\n#####"));
        return -1;
    }
    return 0;
}

int CZvsp::sendChallenge(const quint8* deviceMac, const QString& publicKey, ZvspDocuments::ChallengeKind kind,
                         bool nvr, bool raw)
{
    if (!m_open)
        return -1;
    const QByteArray datagram =
        ZvspDocuments::challengeRequest(ZvspDocuments::requestId(m_mac), deviceMac, publicKey, kind, nvr);
    if (datagram.isEmpty())
        return -1;
    const QString mac = ZvMac::toDisplay(deviceMac);
    ZvIpcInfo pending;
    std::memcpy(pending.mac, deviceMac, ZvMac::kSize);
    pending.requestKind = cameraKind(kind);
    pending.rawPath = raw ? 1 : 0;
    const qint64 wall = m_clock.wallSeconds();
    const qint64 now = m_clock.nowMs();
    if (nvr)
        ZvspNvrPendingTable::instance().add(nvrKind(kind), mac, wall, now);
    else
        ZvspPendingTable::instance().add(pending, wall, now);
    if (sendDocument(datagram, ZvspFrames::ChallengeRequest, raw) == 0)
        return 0;
    if (nvr)
        ZvspNvrPendingTable::instance().remove(nvrKind(kind), mac);
    else
        ZvspPendingTable::instance().remove(deviceMac, pending.requestKind);
    return -1;
}

int CZvsp::sendActivate(const quint8* deviceMac, const QString& password, const QString& keyId,
                        const std::array<ZvspDocuments::SecurityQuestion, 3>* questions, bool nvr, bool raw)
{
    if (!m_open)
        return -1;
    const QString id = ZvspDocuments::requestId(m_mac);
    const QByteArray datagram =
        questions ? ZvspDocuments::setSqaRequest(id, deviceMac, password, *questions, keyId, nvr)
                  : ZvspDocuments::activateRequest(id, deviceMac, password, keyId, nvr);
    if (datagram.isEmpty())
        return -1;
    const QString mac = ZvMac::toDisplay(deviceMac);
    const qint32 kind = questions ? ZvIpcInfo::SetSqa : ZvIpcInfo::Activate;
    const qint32 nvrRequest = questions ? ZvspNvrPendingTable::SetSqa : ZvspNvrPendingTable::Activate;
    ZvIpcInfo pending;
    std::memcpy(pending.mac, deviceMac, ZvMac::kSize);
    pending.requestKind = kind;
    pending.rawPath = raw ? 1 : 0;
    const qint64 wall = m_clock.wallSeconds();
    const qint64 now = m_clock.nowMs();
    if (nvr)
        ZvspNvrPendingTable::instance().add(nvrRequest, mac, wall, now);
    else
        ZvspPendingTable::instance().add(pending, wall, now);
    if (sendDocument(datagram, ZvspFrames::ActivateRequest, raw) == 0)
        return 0;
    if (nvr)
        ZvspNvrPendingTable::instance().remove(nvrRequest, mac);
    else
        ZvspPendingTable::instance().remove(deviceMac, kind);
    return -1;
}
