/*
 * Builds and reads the raw-Ethernet frames of the discovery protocol. parse checks a captured
 * frame's header and returns views into the caller's bytes, which parseModifyRequest then splits
 * into the fields a device is asked to take. On the PC side, searchRequest, modifyRequest and
 * documentRequest wrap their payloads with build and send them to the broadcast address.
 * modifyAnswer builds the device's reply to the requesting adapter. No state is shared between
 * calls.
 */
#include "discovery/codec/ZvspFrames.h"

#include <QList>
#include <algorithm>
#include <cstring>

namespace ZvspFrames {
namespace {

const quint8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const char kStamp[3] = {0x20, 0x12, 0x06};
constexpr char kStampRequest = 0x10;
constexpr char kStampAlternative = 0x11;

} // namespace

bool parse(const char* data, std::size_t size, Frame& frame)
{
    // Twenty header bytes plus at least one payload byte; a shorter or null buffer is refused
    // before any byte is read.
    if (data == nullptr || size < static_cast<std::size_t>(kMinimumAnswerSize))
        return false;
    if (std::memcmp(data + 14, kStamp, sizeof kStamp) != 0)
        return false;
    if (data[17] != kStampRequest && data[17] != kStampAlternative)
        return false;
    const auto* bytes = reinterpret_cast<const quint8*>(data);
    // The command is the sum of two bytes, so a frame carrying 0 and 5, or 5 and 0, both read as
    // ChallengeAnswer.
    frame.command = bytes[18] + bytes[19];
    // These point into the caller's buffer, so the Frame is valid only while that buffer lives.
    frame.destinationMac = bytes;
    frame.sourceMac = bytes + 6;
    frame.payload = data + kHeaderSize;
    frame.payloadSize = size - kHeaderSize;
    return true;
}

// The payload is never cut: one longer than frameSize gives a longer frame. The default frameSize
// of 0 adds no padding.
QByteArray build(const quint8* destinationMac, const quint8* sourceMac, int command,
                 const QByteArray& payload, int frameSize)
{
    QByteArray frame(kHeaderSize, '\0');
    std::memcpy(frame.data(), destinationMac, 6);
    std::memcpy(frame.data() + 6, sourceMac, 6);
    frame[12] = 0x08;
    frame[13] = 0x09;
    std::memcpy(frame.data() + 14, kStamp, sizeof kStamp);
    frame[17] = kStampRequest;
    frame[18] = 0;
    frame[19] = static_cast<char>(command);
    frame += payload;
    // Zero fill, for example a search request with an empty payload grows from 20 to 260 bytes.
    if (frame.size() < frameSize)
        frame.append(frameSize - frame.size(), '\0');
    return frame;
}

QByteArray searchRequest(const quint8* adapterMac)
{
    return build(kBroadcast, adapterMac, SearchRequest, QByteArray(), kShortFrameSize);
}

QByteArray modifyRequestText(const ZvIpcInfo& target)
{
    // Eight fields in a fixed order, separated by ';'; parseModifyRequest reads them back in the
    // same order.
    return ZvText::bytes(target.ipv4Address) + ';' + QByteArray::number(target.httpPort) + ';' +
           ZvText::bytes(target.subnetMask) + ';' + ZvText::bytes(target.gateway) + ';' +
           ZvText::bytes(target.dns) + ';' + ZvText::bytes(target.deviceName) + ';' +
           ZvText::bytes(target.userName) + ';' + ZvText::bytes(target.password);
}

QByteArray modifyRequest(const quint8* adapterMac, const ZvIpcInfo& target)
{
    if (target.userName[0] == '\0' || target.password[0] == '\0')
        return QByteArray();
    const QByteArray text = modifyRequestText(target);
    // At most 232 bytes, so the text and its terminating NUL fit in the 233 bytes after the
    // 20-byte header and the 6-byte target MAC.
    if (text.size() > kModifyTextCapacity - 1)
        return QByteArray();
    QByteArray payload(reinterpret_cast<const char*>(target.mac), 6);
    payload += text;
    return build(kBroadcast, adapterMac, ModifyRequest, payload, kShortFrameSize);
}

QByteArray documentRequest(const quint8* adapterMac, int command, const QByteArray& datagram)
{
    // A 1004-byte datagram fills the 1024-byte frame exactly; a 1005-byte one is refused rather
    // than cut.
    if (datagram.isEmpty() || kHeaderSize + datagram.size() > kLongFrameSize)
        return QByteArray();
    return build(kBroadcast, adapterMac, command, datagram, kLongFrameSize);
}

bool parseModifyRequest(const Frame& frame, ModifyRequestFields& fields)
{
    if (frame.command != ModifyRequest || frame.payloadSize < 6)
        return false;
    std::memcpy(fields.targetMac, frame.payload, 6);
    const char* text = frame.payload + 6;
    // The text is read no further than the capacity and then only up to its first NUL.
    const std::size_t available =
        std::min(frame.payloadSize - 6, static_cast<std::size_t>(kModifyTextCapacity));
    const QByteArray line(text, static_cast<int>(ZvText::boundedLength(text, available)));
    const QList<QByteArray> parts = line.split(';');
    // Fewer than eight parts means a field is missing, and nothing is written past the MAC.
    if (parts.size() < 8)
        return false;
    fields.ipv4Address = QString::fromUtf8(parts[0]);
    fields.httpPort = ZvText::decimal(parts[1]);
    fields.subnetMask = QString::fromUtf8(parts[2]);
    fields.gateway = QString::fromUtf8(parts[3]);
    fields.dns = QString::fromUtf8(parts[4]);
    fields.deviceName = QString::fromUtf8(parts[5]);
    fields.userName = QString::fromUtf8(parts[6]);
    // Rejoining the remainder keeps any ';' inside the password; for example, a line ending in
    // "admin;pa;ss" gives the user "admin" and the password "pa;ss".
    fields.password = QString::fromUtf8(parts.mid(7).join(';'));
    return true;
}

QByteArray modifyAnswer(const quint8* deviceMac, const quint8* requesterMac, quint8 status,
                        const QByteArray& legacyText)
{
    QByteArray payload(reinterpret_cast<const char*>(requesterMac), 6);
    payload.append(static_cast<char>(status));
    payload += legacyText;
    // Sent back to the requester's MAC with no padding, so the frame is as long as header, MAC,
    // status and text.
    return build(requesterMac, deviceMac, ModifyAnswer, payload);
}

} // namespace ZvspFrames
