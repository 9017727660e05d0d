/*
 * Encodes and decodes the byte layouts of the recovery upload: the fixed-size hello, the 4-byte
 * answer and size fields and the parameter block, with every number little-endian. A client builds
 * the hello, reads the answer with parseAnswer, then sends buildSize and, if it wants,
 * buildParameterBlock ahead of the image. The receiving side passes its growing buffer to
 * parseHead, which reads the hello again on each call and returns NeedMore until the whole head is
 * buffered, so it can simply be retried after every read. Builders and parsers share the same
 * fixed offsets, so changing one offset changes both sides of the wire.
 */
#include "nvr/raw/NvrRecoveryCodec.h"

#include "nvr/raw/NvrRawCodec.h"

#include <QtEndian>
#include <cstring>

namespace NvrRecovery {

namespace {

constexpr int kMacOffset = 0;
constexpr int kUserOffset = 6;
// Hello layout: MAC in bytes 0–5, user name in 6–37 padded with zeros, authentication field in
// 38–101, so kHelloSize is 38 + 64 = 102.
constexpr int kAuthOffset = kUserOffset + kUserSize; // 38

// Parameter block: magic, upload flag, three options as 32-bit little-endian numbers, the file name,
// reserved zeros.
constexpr int kFlagOffset = 4;
// Each option is written as 0 or 1. parseHead reads any nonzero value as true.
constexpr int kRestoreOffset = 8;
constexpr int kKeepIpOffset = 12;
constexpr int kKeepUserOffset = 16;
constexpr int kNameOffset = 20;
// The name takes bytes 20–83 (20 + 64 = 84 ≤ 112). Bytes 84–111 stay zero.
static_assert(kNameOffset + kParameterNameSize <= kParameterBlockSize, "the name fits the block");

void putLe32(QByteArray& block, int offset, quint32 value)
{
    qToLittleEndian(value, block.data() + offset);
}

quint32 le32(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// Cut at a whole UTF-8 character so that the recorder never shows half of one.
QByteArray cutUtf8(const QByteArray& text, int maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a character crossing the limit
    // is dropped whole. Example: maxBytes 63 with "é" (0xC3 0xA9) in bytes 62–63: byte 63 is a
    // continuation byte, so end becomes 62; byte 62 is a lead byte, so left(62) is kept.
    int end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text.at(end)) & 0xc0) == 0x80)
        --end;
    return text.left(end);
}

} // namespace

bool buildHello(const Hello& hello, QByteArray& out)
{
    // A user name of exactly 32 bytes is accepted and has no terminator. parseHello copes with
    // that by keeping all 32 bytes when it finds no zero.
    if (hello.user.size() > kUserSize || hello.authentication.size() != NvrRaw::kAuthSize)
        return false;
    // The zero fill pads shorter user names and leaves no stale bytes between the fields.
    out = QByteArray(kHelloSize, '\0');
    std::memcpy(out.data() + kMacOffset, hello.mac.data(), hello.mac.size());
    std::memcpy(out.data() + kUserOffset, hello.user.constData(),
                static_cast<std::size_t>(hello.user.size()));
    std::memcpy(out.data() + kAuthOffset, hello.authentication.constData(), NvrRaw::kAuthSize);
    return true;
}

QByteArray buildAnswer(qint32 answer)
{
    QByteArray out(kAnswerSize, '\0');
    // A negative answer is stored in two's complement, and parseAnswer casts it back to the same
    // value.
    putLe32(out, 0, static_cast<quint32>(answer));
    return out;
}

QByteArray buildSize(quint32 size)
{
    QByteArray out(kSizeFieldSize, '\0');
    putLe32(out, 0, size);
    return out;
}

QByteArray buildParameterBlock(const Parameters& parameters)
{
    QByteArray block(kParameterBlockSize, '\0');
    std::memcpy(block.data(), kParameterMagic, sizeof kParameterMagic);
    // The upload flag is always 1. parseHead treats a block whose flag is not 1 as Bad.
    putLe32(block, kFlagOffset, 1);
    putLe32(block, kRestoreOffset, parameters.restoreAfterUpgrade ? 1 : 0);
    putLe32(block, kKeepIpOffset, parameters.keepIp ? 1 : 0);
    putLe32(block, kKeepUserOffset, parameters.keepUser ? 1 : 0);
    // Limiting the name to 63 bytes keeps at least one zero byte in the 64-byte field, so the
    // reader's search for '\0' finds the end.
    const QByteArray name = cutUtf8(parameters.fileName.toUtf8(), kParameterNameSize - 1);
    std::memcpy(block.data() + kNameOffset, name.constData(), static_cast<std::size_t>(name.size()));
    return block;
}

ParseStatus parseHello(const QByteArray& data, Hello& out)
{
    // Leaves out untouched, so a caller can retry with a longer buffer.
    if (data.size() < kHelloSize)
        return ParseStatus::NeedMore;
    std::memcpy(out.mac.data(), data.constData() + kMacOffset, out.mac.size());
    const QByteArray user = data.mid(kUserOffset, kUserSize);
    const int end = user.indexOf('\0');
    // Stops at the first zero byte.
    out.user = end < 0 ? user : user.left(end);
    out.authentication = data.mid(kAuthOffset, NvrRaw::kAuthSize);
    return ParseStatus::Done;
}

ParseStatus parseHead(const QByteArray& data, Head& out)
{
    // The buffer starts with the hello, so that status (NeedMore or Done) is passed through first.
    const ParseStatus hello = parseHello(data, out.hello);
    if (hello != ParseStatus::Done)
        return hello;
    constexpr int kSizeEnd = kHelloSize + kSizeFieldSize;
    if (data.size() < kSizeEnd)
        return ParseStatus::NeedMore;
    out.size = le32(data, kHelloSize);
    out.headBytes = kSizeEnd;
    out.hasParameters = false;
    // An image under four bytes cannot begin with the magic. Example: size 3 gives Done with
    // headBytes 106, without waiting for any more bytes.
    if (out.size < sizeof kParameterMagic)
        return ParseStatus::Done;
    if (data.size() < kSizeEnd + int(sizeof kParameterMagic))
        return ParseStatus::NeedMore;
    // When the four bytes after the size are not the magic, they are the start of the image and
    // headBytes stays 106.
    if (std::memcmp(data.constData() + kSizeEnd, kParameterMagic, sizeof kParameterMagic) != 0)
        return ParseStatus::Done;
    // The whole block must be buffered: 106 + 112 = 218 bytes.
    if (data.size() < kSizeEnd + kParameterBlockSize)
        return ParseStatus::NeedMore;
    const QByteArray block = data.mid(kSizeEnd, kParameterBlockSize);
    if (le32(block, kFlagOffset) != 1)
        return ParseStatus::Bad;
    out.hasParameters = true;
    out.parameters.restoreAfterUpgrade = le32(block, kRestoreOffset) != 0;
    out.parameters.keepIp = le32(block, kKeepIpOffset) != 0;
    out.parameters.keepUser = le32(block, kKeepUserOffset) != 0;
    const QByteArray name = block.mid(kNameOffset, kParameterNameSize);
    const int end = name.indexOf('\0');
    out.parameters.fileName = QString::fromUtf8(end < 0 ? name : name.left(end));
    // The image starts right after the block, at byte 218.
    out.headBytes = kSizeEnd + kParameterBlockSize;
    return ParseStatus::Done;
}

bool parseAnswer(const QByteArray& data, qint32& answer)
{
    if (data.size() < kAnswerSize)
        return false;
    answer = static_cast<qint32>(le32(data, 0));
    return true;
}

} // namespace NvrRecovery
