#pragma once

#include <QByteArray>
#include <QString>

// The simulated cameras' firmware image: a 64-byte header, then filler up to the image's size.
//   bytes 0..3    "KXFW"
//   byte  4       header format, 1
//   byte  5       parts the image updates (1 or 2)
//   bytes 6..7    zero
//   bytes 8..23   platform tag, ASCII, zero-padded ("Ti", "Amba", "Hisi3516")
//   bytes 24..55  firmware version, UTF-8, zero-padded
//   bytes 56..63  image size, unsigned 64-bit big-endian
namespace SimFirmwareImage {

constexpr int kHeaderSize = 64;

struct Header
{
    QString platform;
    QString version;
    int parts = 1;
    quint64 size = 0;
};

QByteArray header(const Header& header);
// False for anything that is not a header of this format.
bool parse(const QByteArray& prefix, Header& out);
// Writes a whole image of header.size bytes (at least the header), streaming the filler.
bool write(const QString& path, const Header& header, QString& error);

} // namespace SimFirmwareImage
