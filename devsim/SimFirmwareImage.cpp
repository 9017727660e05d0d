/*
 * Packs, reads and writes the firmware image format laid out in the header file. header turns a
 * Header into the 64 fixed bytes, and parse unpacks and checks them. write puts that header in
 * front of generated filler through a QSaveFile, so the target file appears only once complete.
 */
#include "SimFirmwareImage.h"

#include <QSaveFile>
#include <QtEndian>

namespace SimFirmwareImage {

namespace {

constexpr int kPlatformAt = 8;
constexpr int kPlatformSize = 16;
constexpr int kVersionAt = 24;
constexpr int kVersionSize = 32;
constexpr int kSizeAt = 56;

// A full field has no zero byte and is read whole; otherwise the text ends at the first zero.
QString field(const QByteArray& prefix, int at, int size)
{
    const QByteArray raw = prefix.mid(at, size);
    const int end = raw.indexOf('\0');
    return QString::fromUtf8(end < 0 ? raw : raw.left(end));
}

} // namespace

QByteArray header(const Header& header)
{
    QByteArray out(kHeaderSize, '\0');
    out.replace(0, 4, "KXFW");
    out[4] = 1;
    out[5] = char(header.parts);
    // Texts longer than their field are cut to 16 and 32 bytes; the UTF-8 cut counts bytes, not
    // characters.
    const QByteArray platform = header.platform.toLatin1().left(kPlatformSize);
    out.replace(kPlatformAt, platform.size(), platform);
    const QByteArray version = header.version.toUtf8().left(kVersionSize);
    out.replace(kVersionAt, version.size(), version);
    qToBigEndian<quint64>(header.size, out.data() + kSizeAt);
    return out;
}

bool parse(const QByteArray& prefix, Header& out)
{
    // out is filled before the last check, so a header that fails on parts, platform or version
    // still leaves the read fields in out.
    if (prefix.size() < kHeaderSize || !prefix.startsWith("KXFW") || quint8(prefix.at(4)) != 1)
        return false;
    out.parts = quint8(prefix.at(5));
    out.platform = field(prefix, kPlatformAt, kPlatformSize);
    out.version = field(prefix, kVersionAt, kVersionSize);
    out.size = qFromBigEndian<quint64>(prefix.constData() + kSizeAt);
    return (out.parts == 1 || out.parts == 2) && !out.platform.isEmpty() && !out.version.isEmpty();
}

bool write(const QString& path, const Header& image, QString& error)
{
    if (image.size < quint64(kHeaderSize)) {
        error = QStringLiteral("an image holds at least its %1-byte header").arg(kHeaderSize);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    file.write(header(image));
    // Filler comes in 1 MiB chunks from one shift-and-xor state carried across chunks, so two
    // images of the same size get the same filler.
    QByteArray chunk(1 << 20, '\0');
    quint64 left = image.size - kHeaderSize;
    quint32 state = 2463534242u;
    while (left > 0) {
        const int count = int(qMin<quint64>(left, quint64(chunk.size())));
        for (int i = 0; i < count; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            chunk[i] = char(state);
        }
        // Returning before commit leaves the target file untouched, because QSaveFile discards its
        // unfinished copy.
        if (file.write(chunk.constData(), count) != count) {
            error = file.errorString();
            return false;
        }
        left -= quint64(count);
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace SimFirmwareImage
