/*
 * Runs the request loop of the privileged helper. feed() cuts the incoming bytes into messages and
 * dispatches Open, Filter and Send, and every answer goes out through reply() under the write
 * mutex. Open is accepted once: it creates one Channel per named adapter, then runs the
 * rights-dropping callback. A channel's relay thread starts only after its filter is installed.
 * The destructor clears m_running, joins each relay thread and closes each handle.
 */
#include "discovery/capture/CaptureHelperServer.h"

#include "discovery/capture/BpfFilter.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

using namespace CaptureHelperProtocol;

namespace {

constexpr std::size_t kEthernetHeader = 14;
constexpr std::size_t kEthernetMax = 1514;

} // namespace

CaptureHelperServer::CaptureHelperServer(CaptureOpener& opener, const ZvspAdapterTable& table, Writer writer,
                                         std::function<void()> dropRights)
    : m_opener(opener), m_table(table), m_writer(std::move(writer)), m_dropRights(std::move(dropRights))
{}

CaptureHelperServer::Channel::~Channel() = default;

CaptureHelperServer::~CaptureHelperServer()
{
    // Cleared before the joins, so each relay loop ends once its current next() returns.
    m_running = false;
    for (auto& channel : m_channels) {
        if (!channel)
            continue;
        if (channel->relay.joinable())
            channel->relay.join();
        channel->handle->close();
    }
}

bool CaptureHelperServer::isOwnFilter(const QString& filter)
{
    // Anchored, so the whole text must be one of these forms. "ether proto 0x0809 and ether src
    // not 00:11:22:33:44:55" matches; upper-case hex digits or any extra clause do not.
    static const QRegularExpression own(QRegularExpression::anchoredPattern(QStringLiteral(
        "(\\(ether proto 0x0809\\)|ether proto 0x0809) and ether src not ([0-9a-f]{2}:){5}[0-9a-f]{2}"
        "|ether proto 0x8008 and len==256")));
    return own.match(filter).hasMatch();
}

bool CaptureHelperServer::isOwnEthertype(const char* data, std::size_t size)
{
    if (size < kEthernetHeader || size > kEthernetMax)
        return false;
    // The ethertype is bytes 12 and 13, big-endian, after the destination and source MACs.
    const int type = (static_cast<quint8>(data[12]) << 8) | static_cast<quint8>(data[13]);
    return type == 0x0809 || type == 0x8008;
}

bool CaptureHelperServer::feed(const char* data, std::size_t size)
{
    m_reader.append(data, size);
    Message message;
    // Each whole message in a chunk is handled in turn; a trailing partial one waits for the next
    // feed.
    while (m_reader.next(message))
        handle(message);
    return !m_reader.broken();
}

void CaptureHelperServer::handle(const Message& message)
{
    switch (message.type) {
    case Open:
        open(message.body);
        break;
    case Filter:
        setFilter(message.channel, message.body);
        break;
    case Send:
        send(message.channel, message.body);
        break;
    default:
        reply(Refused, message.channel, -1, QStringLiteral("unknown request"));
        break;
    }
}

void CaptureHelperServer::open(const QByteArray& names)
{
    // A second Open is answered on channel 0 and changes no channel.
    if (m_opened) {
        reply(Opened, 0, -1, QStringLiteral("adapters are opened once, by the first request"));
        return;
    }
    m_opened = true;
    QVector<ZvspAdapterTableEntry> table;
    m_table.read(table);
    // Each name's position is its channel number, and at most kMaxChannels (16) are read. An empty
    // name, for example after a trailing newline, is refused as an unknown adapter.
    const QList<QByteArray> requested = names.split('\n');
    for (int i = 0; i < requested.size() && i < kMaxChannels; ++i) {
        const quint8 index = static_cast<quint8>(i);
        const auto entry = std::find_if(table.cbegin(), table.cend(), [&](const ZvspAdapterTableEntry& row) {
            return row.name == requested[i];
        });
        if (requested[i].isEmpty() || entry == table.cend()) {
            reply(Opened, index, -1, QStringLiteral("no such capture adapter"));
            continue;
        }
        // indexOf finds the first occurrence, so only a repeat of an earlier name is refused, and
        // no adapter is opened twice.
        if (requested.indexOf(requested[i]) < i) {
            reply(Opened, index, -1, QStringLiteral("adapter named twice"));
            continue;
        }
        QString error;
        std::unique_ptr<CaptureHandle> handle = m_opener.open(QString::fromUtf8(requested[i]), &error);
        if (!handle) {
            reply(Opened, index, -1, error);
            continue;
        }
        auto channel = std::make_unique<Channel>();
        channel->handle = std::move(handle);
        // The MAC comes from the adapter table; send() later requires it as the source of every
        // frame.
        std::memcpy(channel->mac, entry->hardwareAddress, sizeof channel->mac);
        // Growing to i+1 leaves null slots for earlier names that failed; channel() returns null
        // for those.
        m_channels.resize(static_cast<std::size_t>(i) + 1);
        m_channels[index] = std::move(channel);
        reply(Opened, index, 0);
    }
    // An open capture socket filters, reads and sends without any rights.
    if (m_dropRights)
        m_dropRights();
}

CaptureHelperServer::Channel* CaptureHelperServer::channel(quint8 index)
{
    // An index past the vector, or an empty slot, gives null, which callers answer with "adapter
    // not opened".
    return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

void CaptureHelperServer::setFilter(quint8 index, const QByteArray& text)
{
    Channel* target = channel(index);
    const QString filter = QString::fromUtf8(text);
    // The copy compiled here against a dead Ethernet handle becomes the channel's own check, which
    // relay() applies to each frame.
    auto check = std::make_unique<BpfFilter>();
    if (target == nullptr) {
        reply(Filtered, index, -1, QStringLiteral("adapter not opened"));
    } else if (target->filter) {
        reply(Filtered, index, -1, QStringLiteral("the adapter has its filter"));
    } else if (!isOwnFilter(filter)) {
        reply(Filtered, index, -1, QStringLiteral("not one of the program's capture filters"));
    } else if (!check->compile(filter)) {
        reply(Filtered, index, -1, check->errorText());
    } else if (target->handle->setFilter(filter) != 0) {
        reply(Filtered, index, -1, target->handle->errorText());
    } else {
        // Frames that arrived before the filter may still wait in the capture; each one is checked again.
        target->filter = std::move(check);
        reply(Filtered, index, 0);
        // The thread starts only after the Filtered answer has been written, so that answer comes
        // before any Frame.
        target->relay = std::thread([this, index] { relay(index); });
    }
}

void CaptureHelperServer::send(quint8 index, const QByteArray& frame)
{
    Channel* target = channel(index);
    const auto size = static_cast<std::size_t>(frame.size());
    if (target == nullptr) {
        reply(Sent, index, -1, QStringLiteral("adapter not opened"));
    } else if (!isOwnEthertype(frame.constData(), size)) {
        reply(Sent, index, -1, QStringLiteral("not a frame of the program's protocols"));
    } else if (std::memcmp(frame.constData() + 6, target->mac, sizeof target->mac) != 0) {
        reply(Sent, index, -1, QStringLiteral("source MAC is not the adapter's"));
    } else if (target->handle->send(frame.constData(), size) != 0) {
        reply(Sent, index, -1, target->handle->errorText());
    } else {
        reply(Sent, index, 0);
    }
}

void CaptureHelperServer::relay(quint8 index)
{
    // References are taken once. The channel and its filter live until the destructor, which joins
    // this thread before closing the handle.
    CaptureHandle& handle = *m_channels[index]->handle;
    const BpfFilter& filter = *m_channels[index]->filter;
    while (m_running) {
        const char* data = nullptr;
        std::size_t size = 0;
        const CaptureHandle::Next next = handle.next(&data, &size);
        // Time-outs and frames the filter rejects just loop again, checking m_running each time.
        if (next == CaptureHandle::Next::Frame && filter.matches(data, size)) {
            // The body is capped at 65536 bytes so the message stays within kMaxMessageSize for
            // the reader on the other side.
            const QByteArray message = encode(Frame, index, 0, data, std::min<std::size_t>(size, 65536));
            const std::lock_guard<std::mutex> lock(m_writeMutex);
            m_writer(message);
        } else if (next == CaptureHandle::Next::Error) {
            // After a capture error the channel reports Ended and its thread stops; the channel
            // itself stays in place.
            reply(Ended, index, -1, handle.errorText());
            return;
        }
    }
}

void CaptureHelperServer::reply(quint8 type, quint8 channel, qint8 status, const QString& text)
{
    const QByteArray message = encode(type, channel, status, text.toUtf8());
    // The lock keeps replies and relayed frames written from different threads from interleaving
    // their bytes.
    const std::lock_guard<std::mutex> lock(m_writeMutex);
    m_writer(message);
}
