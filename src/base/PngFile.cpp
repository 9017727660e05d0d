/*
 * Assembles a PNG from raw RGB24 pixels. Each row gets a leading filter byte, zlib deflates the
 * whole, and the result is wrapped in header, data and end chunks, each closed by its CRC.
 */
#include "PngFile.h"

#include <QtEndian>
#include <zlib.h>

namespace {

void appendNumber(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Length, type, data and the CRC-32 of type and data.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendNumber(out, quint32(data.size()));
    // start marks the type field, so the CRC covers type and data but not the length written
    // before it.
    const int start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* checked = reinterpret_cast<const Bytef*>(out.constData() + start);
    appendNumber(out, quint32(crc32(0, checked, uInt(out.size() - start))));
}

} // namespace

QByteArray PngFile::fromRgb24(const QByteArray& rgb, int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    // For width 2, rowBytes is 6 and each raw row takes 7 bytes.
    const qint64 rowBytes = qint64(width) * 3;
    // Filter byte and row, for every row: what zlib compresses, held in one QByteArray.
    const qint64 rawBytes = (rowBytes + 1) * height;
    // Bytes past width*3*height are ignored. The cap keeps the later int casts in range.
    if (rgb.size() < rowBytes * height || rawBytes > (qint64(1) << 30))
        return {};
    QByteArray raw;
    raw.reserve(int(rawBytes));
    for (int row = 0; row < height; ++row) {
        raw.append('\0');
        raw.append(rgb.constData() + row * rowBytes, int(rowBytes));
    }
    // compressBound gives the worst-case size, and compress2 at level 6 then stores the real size
    // in packedSize.
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(int(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 6) != Z_OK)
        return {};
    packed.truncate(int(packedSize));

    QByteArray header;
    appendNumber(header, quint32(width));
    appendNumber(header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlacing
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}
