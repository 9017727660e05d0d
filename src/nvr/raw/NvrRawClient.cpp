/*
 * Drives the recorder control protocol over raw Ethernet frames through capture handles. start
 * opens each listed adapter with the capture filter, keeps its MAC, and runs one capture thread
 * per open adapter; each thread parses replies and passes them to the callback. stop ends and
 * joins those threads before closing the handles. Each request is built into a payload and header,
 * then framed once per open adapter with that adapter's MAC as source. Error texts go through
 * setError and are guarded by their own mutex.
 */
#include "nvr/raw/NvrRawClient.h"

#include "base/DebugPrint.h"
#include "discovery/records/ZvMac.h"
#include "discovery/records/ZvNvrCtrl.h"

#include <cstring>

NvrRawClient::NvrRawClient(CaptureOpener& opener, const ZvspAdapterTable& table)
    : m_opener(opener), m_table(table), m_deviceText(NvrRaw::kDefaultDeviceText)
{}

NvrRawClient::~NvrRawClient()
{
    // Joins the capture threads before the members they use are destroyed.
    stop();
}

void NvrRawClient::setDeviceText(const QString& text)
{
    // The limit counts UTF-8 bytes, so a text with multi-byte characters keeps fewer characters.
    m_deviceText = text.toUtf8().left(NvrRaw::kMaxDeviceTextChars);
}

int NvrRawClient::start(ReplyCallback callback)
{
    // Restarting first stops any running threads and drops their ports.
    stop();
    m_callback = std::move(callback);
    const QVector<ZvspAdapterInfo> adapters = ZvspAdapters::enumerate(m_table);
    // This text stays when the enumeration yields no adapter; otherwise it is replaced by the
    // reason of the last adapter that failed.
    QString failure = QStringLiteral("No network adapter can capture raw frames.");
    for (const ZvspAdapterInfo& adapter : adapters) {
        if (static_cast<int>(m_ports.size()) == kMaxAdapters)
            break;
        QString errorText;
        std::unique_ptr<CaptureHandle> capture = m_opener.open(QString::fromUtf8(adapter.name), &errorText);
        if (!capture) {
            failure = QStringLiteral("Cannot open adapter %1 for raw frames: %2")
                          .arg(QString::fromUtf8(adapter.name), errorText);
            continue;
        }
        // The filter is set before the port is kept, so an adapter that cannot filter is skipped
        // with its reason.
        if (capture->setFilter(NvrRaw::captureFilter()) != 0) {
            failure = capture->errorText();
            continue;
        }
        auto port = std::make_unique<Port>();
        port->capture = std::move(capture);
        port->name = QString::fromUtf8(adapter.name);
        std::memcpy(port->mac.data(), adapter.hardwareAddress, 6);
        m_ports.push_back(std::move(port));
    }
    if (m_ports.empty()) {
        setError(failure);
        return -1;
    }
    // Set before the threads start so their loops do not exit at once; the threads start only
    // after every port is kept.
    m_running = true;
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        Port* port = m_ports[i].get();
        port->thread = std::thread(&NvrRawClient::captureLoop, this, port, static_cast<int>(i));
    }
    return static_cast<int>(m_ports.size());
}

void NvrRawClient::stop()
{
    // The loops see false and leave; joining before close keeps a loop from using a closed handle.
    m_running = false;
    for (auto& port : m_ports) {
        if (port->thread.joinable())
            port->thread.join();
        port->capture->close();
    }
    m_ports.clear();
}

bool NvrRawClient::isStarted() const
{
    return !m_ports.empty();
}

void NvrRawClient::captureLoop(Port* port, int index)
{
    static const quint8 kZero[6] = {};
    while (m_running) {
        const char* data = nullptr;
        std::size_t size = 0;
        const CaptureHandle::Next next = port->capture->next(&data, &size);
        if (next == CaptureHandle::Next::Error)
            break;
        // Results other than a frame just repeat the loop; only an error ends it. The twelve bytes
        // required here cover the two MACs read below.
        if (next != CaptureHandle::Next::Frame || size < 12)
            continue;
        const auto* bytes = reinterpret_cast<const quint8*>(data);
        // Keeps only frames addressed to this adapter's MAC or to an all-zero MAC.
        if (!ZvMac::equal(bytes, port->mac.data()) && !ZvMac::equal(bytes, kZero)) {
            zvPrint(QStringLiteral("packet not send for me, drop"));
            continue;
        }
        // Frames whose source is this adapter's own MAC are dropped.
        if (ZvMac::equal(bytes + 6, port->mac.data())) {
            zvPrint(QStringLiteral("packet from self, drop"));
            continue;
        }
        NvrRawReply reply;
        // The callback runs on this capture thread with the adapter's index, so it can be called
        // from several threads at once.
        if (NvrRaw::parseReply(data, size, reply) && m_callback)
            m_callback(reply, index);
    }
}

int NvrRawClient::send(const NvrRequestHeader& header, const QByteArray& payload)
{
    // The length is checked here as well, since send is public and accepts any header.
    if (header.payloadLength < 0 || header.payloadLength > NvrRaw::kMaxPayload) {
        setError(QStringLiteral("The request is too long for one frame."));
        return kRefused;
    }
    if (m_ports.empty()) {
        setError(
            QStringLiteral("The recorder control protocol is not running: no adapter can send raw frames."));
        return kSendFailed;
    }
    int sent = 0;
    QString failure;
    for (const auto& port : m_ports) {
        // Each adapter frames the request with its own MAC as source. Example: with three adapters
        // and one failure, the call still returns 0.
        if (port->capture->send(NvrRaw::buildFrame(port->mac.data(), header, payload)) == 0)
            ++sent;
        else
            failure = QStringLiteral("Sending on %1 failed: %2").arg(port->name, port->capture->errorText());
    }
    if (sent == 0) {
        // Reached only when no adapter sent the frame; the error then holds the last adapter's
        // reason.
        setError(failure);
        return kSendFailed;
    }
    return 0;
}

int NvrRawClient::search()
{
    NvrRequestHeader header;
    header.messageType = NvrRaw::Search;
    // A search carries no payload; the other fields of its header keep their defaults.
    return send(header, QByteArray());
}

int NvrRawClient::setNetwork(const ZvNvrCtrl& settings, const NvrCredentials& credentials)
{
    return sendBuilt(
        NvrRaw::SetNetwork, credentials.mac, [&](QByteArray& payload, int& length, QString* reason) {
            return NvrRaw::setNetworkPayload(settings, credentials, m_deviceText, payload, length, reason);
        });
}

int NvrRawClient::reset(const quint8* targetMac, const NvrCredentials& credentials)
{
    return sendWithLogin(NvrRaw::Reset, targetMac, credentials);
}

int NvrRawClient::reboot(const quint8* targetMac, const NvrCredentials& credentials)
{
    return sendWithLogin(NvrRaw::Reboot, targetMac, credentials);
}

int NvrRawClient::setSystemTime(const NvrSystemTime& time, const NvrCredentials& credentials)
{
    return sendBuilt(
        NvrRaw::SetSystemTime, credentials.mac, [&](QByteArray& payload, int& length, QString* reason) {
            return NvrRaw::systemTimePayload(time, credentials, m_deviceText, payload, length, reason);
        });
}

int NvrRawClient::sendWithLogin(quint8 messageType, const quint8* targetMac,
                                const NvrCredentials& credentials)
{
    // Building a login payload fails only on length, so the reason names the user name.
    return sendBuilt(messageType, targetMac, [&](QByteArray& payload, int& length, QString* reason) {
        if (NvrRaw::loginPayload(credentials, m_deviceText, payload, length))
            return true;
        *reason = QStringLiteral("The user name is too long for one request.");
        return false;
    });
}

int NvrRawClient::sendBuilt(quint8 messageType, const quint8* targetMac, const PayloadBuilder& build)
{
    QByteArray payload;
    int length = 0;
    QString reason;
    // A failed builder sends nothing and reports kRefused with its reason.
    if (!build(payload, length, &reason)) {
        setError(reason);
        return kRefused;
    }
    NvrRequestHeader header;
    std::memcpy(header.targetMac, targetMac, 6);
    header.messageType = messageType;
    // The builder's length, not the payload size, goes into the header; buildFrame copies the
    // smaller of the two.
    header.payloadLength = length;
    return send(header, payload);
}

QVector<std::array<quint8, 6>> NvrRawClient::adapterMacs() const
{
    QVector<std::array<quint8, 6>> macs;
    for (const auto& port : m_ports)
        macs.append(port->mac);
    return macs;
}

QString NvrRawClient::lastError() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_lastError;
}

void NvrRawClient::setError(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    m_lastError = text;
}
