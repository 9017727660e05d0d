/*
 * Computes, appends and checks the 16-bit datagram check value in one pass over the bytes, folding
 * each carry back into the low word.
 */
#include "discovery/codec/ZvspChecksum.h"

namespace ZvspChecksum {

quint16 compute(const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    quint32 sum = 0;
    std::size_t i = 0;
    // For example, bytes 01 02 03 give the word 0x0201 plus the odd byte 0x03, which is 0x0204.
    // Its complement is 0xFDFB.
    for (; i + 1 < size; i += 2) {
        sum += static_cast<quint32>(bytes[i]) | static_cast<quint32>(bytes[i + 1]) << 8;
        // Fold as we go so a long input cannot overflow the accumulator.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    if (i < size)
        sum += bytes[i];
    // Adding the odd byte can push the sum past 16 bits. Folding puts the carry back into the low
    // word, so 0xFFFF + 0x01 becomes 0x0001.
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<quint16>(~sum & 0xFFFF);
}

QByteArray append(const QByteArray& document)
{
    const quint16 check = compute(document.constData(), static_cast<std::size_t>(document.size()));
    QByteArray datagram = document;
    datagram.append(static_cast<char>(check & 0xFF));
    datagram.append(static_cast<char>(check >> 8));
    return datagram;
}

quint16 stored(const char* datagram, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(datagram);
    // The low byte comes first, so stored bytes FB FD read as 0xFDFB.
    return static_cast<quint16>(bytes[size - 2] | bytes[size - 1] << 8);
}

bool verify(const char* datagram, std::size_t size)
{
    // At least one document byte plus the two check bytes are needed.
    if (datagram == nullptr || size < 3)
        return false;
    return stored(datagram, size) == compute(datagram, size - 2);
}

} // namespace ZvspChecksum
