/*
 * Frames the messages of the helper link. encode() writes a 4-byte big-endian length that counts
 * the 3 header bytes plus the body, then type, channel, status and body. Reader keeps the incoming
 * bytes with a read offset and hands out whole messages from them.
 */
#include "discovery/capture/CaptureHelperProtocol.h"

#include <QtEndian>

namespace CaptureHelperProtocol {

QByteArray encode(quint8 type, quint8 channel, qint8 status, const char* body, std::size_t size)
{
    QByteArray message;
    message.reserve(static_cast<int>(4 + kHeaderSize + size));
    char length[4];
    // Example: a 10-byte body gives a length of 13 and a 17-byte message.
    qToBigEndian(static_cast<quint32>(kHeaderSize + size), length);
    message.append(length, 4);
    message.append(static_cast<char>(type));
    message.append(static_cast<char>(channel));
    message.append(static_cast<char>(status));
    message.append(body, static_cast<int>(size));
    return message;
}

QByteArray encode(quint8 type, quint8 channel, qint8 status, const QByteArray& body)
{
    return encode(type, channel, status, body.constData(), static_cast<std::size_t>(body.size()));
}

void Reader::append(const char* data, std::size_t size)
{
    if (m_broken)
        return;
    // Once every buffered byte has been consumed, the buffer starts over instead of growing behind
    // dead bytes.
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    m_buffer.append(data, static_cast<int>(size));
}

bool Reader::next(Message& message)
{
    if (m_broken || m_buffer.size() - m_offset < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    // A length below 3 or above kMaxMessageSize sets broken for good; from then on append() and
    // next() do nothing.
    if (length < kHeaderSize || length > kMaxMessageSize) {
        m_broken = true;
        return false;
    }
    // For a partial message the offset stays where it is until more bytes arrive.
    if (static_cast<quint32>(m_buffer.size() - m_offset - 4) < length)
        return false;
    const char* start = m_buffer.constData() + m_offset + 4;
    message.type = static_cast<quint8>(start[0]);
    message.channel = static_cast<quint8>(start[1]);
    message.status = static_cast<qint8>(start[2]);
    message.body = QByteArray(start + kHeaderSize, static_cast<int>(length - kHeaderSize));
    m_offset += static_cast<int>(4 + length);
    // Keep the buffer from growing with every message read.
    if (m_offset > 1 << 20) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return true;
}

} // namespace CaptureHelperProtocol
