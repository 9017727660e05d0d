#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstddef>

// The two-byte check value that ends every ZVSP datagram: the Internet checksum over the document,
// words read little-endian (an odd last byte added as a plain value), stored little-endian.
namespace ZvspChecksum {

quint16 compute(const char* data, std::size_t size);
// The document followed by its two check bytes.
QByteArray append(const QByteArray& document);
// The check value stored in the last two bytes of a datagram (size >= 2).
quint16 stored(const char* datagram, std::size_t size);
// True when a datagram of at least three bytes ends with the check value of the bytes before it.
bool verify(const char* datagram, std::size_t size);

} // namespace ZvspChecksum
