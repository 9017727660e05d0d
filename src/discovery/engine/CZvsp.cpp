/*
 * Runs discovery for one network adapter over two transports: raw frames through a capture handle
 * and UDP datagrams to a multicast group. Up to four threads work together. The capture loop and
 * the UDP receive loop decode answers and hand them to dispatch, which matches them against the
 * shared pending tables before deliver passes them to the sink. The pending checker reports
 * requests whose time ran out as time-out answers. The searcher sends the searches due on the
 * schedule that searchBurst fills. open() must come before start(); startUdpOnly() runs without a
 * capture handle. stop() ends every thread and is also called from the destructor.
 */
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
// The searcher looks at the schedule at least this often, so that stop() and a clock that tests move
// by hand are noticed promptly.
constexpr qint64 kSearcherMaxWaitMs = 50;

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

// Resetting to -1 makes a second call on the same variable do nothing.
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

// The address and port are taken in host order and stored in network order.
sockaddr_in endpoint(quint32 address, quint16 port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    where.sin_port = htons(port);
    return where;
}

// Camera time-outs report with the event code of the request kind.
ZvspEvent eventForKind(qint32 kind)
{
    // Kinds other than the two modify kinds are cast directly, so their values must equal the
    // matching ZvspEvent codes.
    switch (kind) {
    case ZvIpcInfo::RawModify:
        return ZvspEvent::RawModify;
    case ZvIpcInfo::UdpModify:
        return ZvspEvent::UdpModify;
    default:
        return static_cast<ZvspEvent>(kind);
    }
}

} // namespace

CZvsp::CZvsp(Clock& clock, CaptureOpener& opener, const ZvspAdapterTable& table, ZvspPendingTables& pending)
    : m_clock(clock), m_opener(opener), m_table(table), m_pending(pending)
{
    quint8 pciMac[6] = {};
    ZvspAdapters::pciAdapterMac(pciMac, m_table);
    // The capture filter starts from the PCI adapter's MAC, as ZvspAdapters reports it from the
    // table.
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
    return ZvspAdapters::readAddresses(m_deviceName, m_addresses, m_table);
}

int CZvsp::open()
{
    // A second open() returns 0 without opening another handle or starting a second checker.
    if (m_open)
        return 0;
    if (m_deviceName[0] == '\0') {
        zvPrint(QStringLiteral("Init Pcap Fail.NO Adapter.\n"));
        return -1;
    }
    m_capture = m_opener.open(QString::fromLocal8Bit(m_deviceName));
    if (!m_capture)
        return -2;
    // The flag must be set before the checker thread starts, because its loop exits as soon as it
    // reads false.
    m_running = true;
    m_open = true;
    m_checkThread = std::thread(&CZvsp::pendingCheckLoop, this);
    return 0;
}

int CZvsp::start(ZvspAnswerSink& sink, int adapterIndex)
{
    if (!m_open)
        return -1;
    {
        // The sink and adapter index are read by deliver on other threads, so they change only
        // under this mutex.
        std::lock_guard<std::mutex> locker(m_sinkMutex);
        m_sink = &sink;
        m_adapterIndex = adapterIndex;
    }
    // start() may be called again to swap the sink; the capture thread starts only once. No
    // searcher is started here; searchBurst starts it.
    if (!m_captureThread.joinable())
        m_captureThread = std::thread(&CZvsp::captureLoop, this);
    startReceiver();
    return 0;
}

int CZvsp::startUdpOnly(ZvspAnswerSink& sink, int adapterIndex)
{
    // Refused after open() or an earlier start, because the checker thread would already be
    // running.
    if (m_running)
        return -1;
    {
        std::lock_guard<std::mutex> locker(m_sinkMutex);
        m_sink = &sink;
        m_adapterIndex = adapterIndex;
    }
    m_running = true;
    m_checkThread = std::thread(&CZvsp::pendingCheckLoop, this);
    startReceiver();
    m_searchThread = std::thread(&CZvsp::udpSearchLoop, this);
    return 0;
}

int CZvsp::sendRaw(const QByteArray& frame)
{
    // The same mutex is held by stop() while closing the handle, so a send and the close never
    // overlap.
    std::lock_guard<std::mutex> locker(m_rawSendMutex);
    if (!m_capture)
        return -1;
    if (m_capture->send(frame) == 0)
        return 0;
    zvPrint(m_capture->errorText());
    return -1;
}

int CZvsp::sendSearch()
{
    if (!m_open || !m_capture)
        return -1;
    if (sendRaw(ZvspFrames::searchRequest(m_mac)) != 0) {
        zvPrint(QStringLiteral("Send Packet Failed.\n"));
        return -1;
    }
    return 0;
}

int CZvsp::searchBurst()
{
    if (!m_running)
        return -1;
    // Without a capture handle, the burst is UDP only and the result is 0.
    const int raw = m_open ? sendSearch() : 0;
    {
        std::lock_guard<std::mutex> locker(m_scheduleMutex);
        // The first raw search has already gone out above; the schedule plans the repeats, and
        // notify wakes a searcher that is waiting.
        m_schedule.burst(m_clock.nowMs(), m_searchRepeats);
    }
    m_scheduleChanged.notify_all();
    startUdpSearch();
    return raw;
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
    {
        std::lock_guard<std::mutex> locker(m_scheduleMutex);
        // Written under the schedule mutex so a searcher between checking the flag and waiting
        // cannot miss the notify that follows.
        m_running = false;
    }
    m_scheduleChanged.notify_all();
    m_pending.wake.wakeAll();
    joinThread(m_checkThread);
    // The capture thread is joined before the handle is closed below, so its next() never runs on
    // a closed handle.
    joinThread(m_captureThread);
    {
        std::lock_guard<std::mutex> locker(m_rawSendMutex);
        if (m_capture)
            m_capture->close();
        m_capture.reset();
    }
    m_open = false;
    m_udpReady = false;
    // Shutting the socket down wakes a receiver that waits for the next datagram.
    const int receiveSocket = m_receiveSocket.exchange(-1);
    if (receiveSocket >= 0)
        ::shutdown(receiveSocket, SHUT_RDWR);
    joinThread(m_receiveThread);
    // The descriptor is closed only after the receiver has been joined, so its number cannot be
    // reused while recvfrom still holds it.
    if (receiveSocket >= 0)
        ::close(receiveSocket);
    // The searcher may still be sending, so it is joined before the send socket is closed.
    joinThread(m_searchThread);
    std::lock_guard<std::mutex> locker(m_sendMutex);
    closeSocket(m_sendSocket);
}

quint32 CZvsp::firstAddress() const
{
    // The first non-zero adapter address is used; 0 means the adapter has none, and both sockets
    // refuse to open.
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
    // With no filter or a failed setFilter, the thread ends at once and no raw answers are read.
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
        // Only an error ends the loop; other results just lead to the next look at m_running.
        if (next == CaptureHandle::Next::Error)
            break;
        if (next == CaptureHandle::Next::Frame)
            handleFrame(data, size);
    }
}

int CZvsp::openReceiveSocket() const
{
    const quint32 address = firstAddress();
    if (address == 0) {
        zvPrint(QStringLiteral("recv ip is 0.0.0.0"));
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        zvPrint(QStringLiteral("recv socket failed:") + errnoText());
        return -1;
    }
    const auto fail = [&fd](const QString& text) {
        zvPrint(text);
        closeSocket(fd);
        return -1;
    };
    // Address reuse lets several engines bind the same UDP port at once.
    if (setFlag(fd, SOL_SOCKET, SO_REUSEADDR, 1) != 0)
        return fail(QStringLiteral("recv setsockopet reuse error\n"));
    // A smaller receive buffer is only logged; the socket still works.
    if (setFlag(fd, SOL_SOCKET, SO_RCVBUF, kReceiveBufferBytes) != 0)
        zvPrint(QStringLiteral("recv setsockopet SO_RCVBUF error\n"));
    if (setFlag(fd, IPPROTO_IP, IP_MULTICAST_LOOP, 1) != 0)
        return fail(QStringLiteral("recv set IP_MULTICAST_LOOP failed"));
    // Only the group traffic of this adapter: another engine's socket takes its own adapter's.
    setFlag(fd, IPPROTO_IP, IP_MULTICAST_ALL, 0);
    // The flag is checked between datagrams even when nothing arrives.
    const timeval wait{0, 250000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // The socket is bound to any address on the shared port, and the group is joined on this
    // adapter's address.
    const sockaddr_in any = endpoint(INADDR_ANY, kPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return fail(QStringLiteral("recv bind failed:") + errnoText());
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = inet_addr(kGroup);
    membership.imr_interface.s_addr = htonl(address);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return fail(QStringLiteral("recv setsockopt failed"));
    return fd;
}

void CZvsp::startReceiver()
{
    // At most one receiver runs. When opening fails, none starts and UDP answers go unread, while
    // raw work continues.
    if (m_receiveThread.joinable())
        return;
    // Joined before the first search goes out, so that no early answer finds the door shut.
    const int fd = openReceiveSocket();
    if (fd < 0)
        return;
    m_receiveSocket = fd;
    m_receiveThread = std::thread(&CZvsp::udpReceiveLoop, this, fd);
}

void CZvsp::udpReceiveLoop(int fd)
{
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
}

// Callers hold m_sendMutex. The socket is created on first use and then kept until stop().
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
    // Bound to the adapter's own address and the protocol port, so answers can be sent back to it.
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
    // An empty datagram is what the document builders return when a document is over its limit.
    if (datagram.isEmpty())
        return -1;
    std::lock_guard<std::mutex> locker(m_sendMutex);
    if (!ensureSendSocket())
        return -1;
    // inet_addr returns network order, and ntohl turns it back because endpoint converts again.
    const sockaddr_in group = endpoint(ntohl(inet_addr(kGroup)), kPort);
    const ssize_t sent = ::sendto(m_sendSocket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&group), sizeof group);
    // A partial send counts as a failure.
    return sent == datagram.size() ? 0 : -1;
}

void CZvsp::sendSearchDocuments()
{
    // The recorder search goes out first, then the camera search, each with its own request id.
    if (sendDatagram(ZvspDocuments::searchRequest(ZvspDocuments::requestId(m_mac), true)) != 0)
        zvPrint(QStringLiteral("nvr udpp sendto failed."));
    if (sendDatagram(ZvspDocuments::searchRequest(ZvspDocuments::requestId(m_mac), false)) != 0)
        zvPrint(QStringLiteral("udpp sendto failed."));
}

void CZvsp::udpSearchLoop()
{
    // If the send socket cannot be opened, the searcher still sends the scheduled raw repeats but
    // no UDP documents.
    bool udp = false;
    {
        std::lock_guard<std::mutex> locker(m_sendMutex);
        udp = ensureSendSocket();
    }
    std::unique_lock<std::mutex> locker(m_scheduleMutex);
    while (m_running) {
        const qint64 now = m_clock.nowMs();
        const ZvspSearchSchedule::Due due = m_schedule.take(now);
        if (due == ZvspSearchSchedule::Due::Nothing) {
            const qint64 until = m_schedule.untilNext(now);
            // The wait lasts until the next due time, but never more than 50 ms. It is at least 1
            // ms, so a due time of zero does not spin.
            const qint64 waitMs = until < 0 ? kSearcherMaxWaitMs : std::min(until, kSearcherMaxWaitMs);
            m_scheduleChanged.wait_for(locker, std::chrono::milliseconds(std::max<qint64>(waitMs, 1)));
            continue;
        }
        // The lock is released while sending, so searchBurst can update the schedule in the
        // meantime.
        locker.unlock();
        // Only a Repeat due sends a raw search, and only when capture is open. Every due sends the
        // UDP documents.
        if (due == ZvspSearchSchedule::Due::Repeat && m_open)
            sendSearch();
        if (udp)
            sendSearchDocuments();
        locker.lock();
    }
}

void CZvsp::pendingCheckLoop()
{
    int round = 0;
    ZvspPendingWake& wake = m_pending.wake;
    while (m_running) {
        // Read before looking at the tables, so that a request registered in between is not slept through.
        const quint64 seen = wake.generation();
        // Every 20th round skips the check: rounds 1 to 19 check and round 20 does not. With
        // requests pending and 50 ms sleeps, this gives nineteen checks per second.
        if (++round % kPendingCheckSkipEvery != 0)
            checkPending();
        // When both tables are empty, the checker sleeps up to a second, but a new registration
        // raises the generation and wakes it at once.
        if (m_pending.empty())
            wake.waitForChange(seen, kPendingIdleWaitMs);
        else
            sleepMs(kPendingCheckSleepMs);
    }
}

void CZvsp::checkPending()
{
    // Without a sink a time-out would vanish; another engine (or a later round) reports it.
    {
        std::lock_guard<std::mutex> locker(m_sinkMutex);
        // The method returns before taking anything, so expired entries stay in the tables for the
        // next round or another engine.
        if (!m_sink)
            return;
    }
    const qint64 now = m_clock.nowMs();
    // takeExpired removes the entries it returns, so each time-out is reported once.
    for (const ZvIpcInfo& expired : m_pending.cameras.takeExpired(now)) {
        ZvspAnswer timeout;
        timeout.recipient = ZvspAnswer::Recipient::Camera;
        timeout.event = eventForKind(expired.requestKind);
        timeout.result = ZvIpcInfo::TimedOut;
        // The expired request's own record, including its MAC and kind, becomes the body of the
        // time-out answer.
        static_cast<ZvIpcInfo&>(timeout.record) = expired;
        timeout.mac = ZvMac::toDisplay(expired.mac);
        deliver(timeout);
    }
    for (const ZvspNvrPendingTable::Entry& expired : m_pending.nvrs.takeExpired(now)) {
        ZvspAnswer timeout;
        timeout.recipient = ZvspAnswer::Recipient::NvrResult;
        timeout.nvrKind = expired.kind;
        timeout.result = ZvIpcInfo::TimedOut;
        timeout.mac = expired.mac;
        deliver(timeout);
    }
}

void CZvsp::deliver(const ZvspAnswer& answer)
{
    // The sink is called under the mutex, so start() cannot swap it in the middle of a delivery.
    std::lock_guard<std::mutex> locker(m_sinkMutex);
    if (m_sink)
        m_sink->onZvspAnswer(answer, m_adapterIndex);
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
    if (answer.answersPendingRequest()) {
        bool matched = false;
        if (answer.recipient == ZvspAnswer::Recipient::Camera) {
            ZvIpcInfo pending;
            // Taking the entry removes it. The raw path the request was sent on is copied into the
            // answer.
            matched = m_pending.cameras.take(answer.record.mac, &pending);
            if (matched)
                answer.record.rawPath = pending.rawPath;
        } else {
            matched = m_pending.nvrs.take(answer.mac);
        }
        // Each request ends once: an answer to a request already answered (it went out on several
        // adapters) or already timed out is a late copy. Modify answers of recorders and UDP modify
        // answers of cameras have no pending entry of their own.
        const bool unregistered =
            answer.recipient == ZvspAnswer::Recipient::NvrModify ||
            (answer.recipient == ZvspAnswer::Recipient::Camera && answer.event == ZvspEvent::UdpModify);
        // Unmatched answers of any other kind are dropped here without reaching the sink.
        if (!matched && !unregistered)
            return;
    }
    deliver(answer);
}

int CZvsp::modifyIpc(const ZvIpcInfo& target)
{
    if (!m_open || !m_capture)
        return -1;
    const QByteArray frame = ZvspFrames::modifyRequest(m_mac, target);
    // The frame is empty when the user name or the password is empty, or when the text is too
    // long.
    if (frame.isEmpty())
        return -1;
    // A failed send is only logged; the call still returns 0 once the frame was built.
    if (sendRaw(frame) != 0)
        zvPrint(QStringLiteral("Send Packet Failed.\n"));
    return 0;
}

int CZvsp::modifyNvr(const ZvNvrCtrl& nvr, const QString& userName, const QString& password)
{
    if (!m_running)
        return -1;
    // Recorder changes go by UDP only, so a running engine without capture can send them.
    return sendDatagram(
        ZvspDocuments::nvrModifyRequest(ZvspDocuments::requestId(m_mac), nvr, userName, password));
}

int CZvsp::sendDocument(const QByteArray& datagram, int rawCommand, bool raw)
{
    if (datagram.isEmpty() || !m_running)
        return -1;
    if (!raw)
        return sendDatagram(datagram);
    // On the raw path, the finished datagram is wrapped in a frame carrying the given command. It
    // needs an open capture handle and must fit the 1024-byte frame.
    const QByteArray frame = ZvspFrames::documentRequest(m_mac, rawCommand, datagram);
    if (!m_open || frame.isEmpty())
        return -1;
    if (sendRaw(frame) != 0) {
        zvPrint(QStringLiteral("#####Send Packet Failed.\n#####"));
        return -1;
    }
    return 0;
}

int CZvsp::sendChallenge(const quint8* deviceMac, const QString& publicKey, ZvspDocuments::ChallengeKind kind,
                         bool nvr, bool raw)
{
    return sendDocument(
        ZvspDocuments::challengeRequest(ZvspDocuments::requestId(m_mac), deviceMac, publicKey, kind, nvr),
        ZvspFrames::ChallengeRequest, raw);
}

int CZvsp::sendActivate(const quint8* deviceMac, const QString& password, const QString& keyId,
                        const std::array<ZvspDocuments::SecurityQuestion, 3>* questions, bool nvr, bool raw)
{
    const QString id = ZvspDocuments::requestId(m_mac);
    // With questions, a set-security-question request is sent; without them, a plain activation.
    // Both use raw command 6.
    return sendDocument(questions
                            ? ZvspDocuments::setSqaRequest(id, deviceMac, password, *questions, keyId, nvr)
                            : ZvspDocuments::activateRequest(id, deviceMac, password, keyId, nvr),
                        ZvspFrames::ActivateRequest, raw);
}
