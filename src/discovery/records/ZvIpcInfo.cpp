/*
 * Implements the bounded text helpers for the fixed record fields. boundedLength finds where the
 * text ends inside an array. The two copyBounded overloads fill a field from bytes or from UTF-16
 * and zero its tail, and decimal parses device numbers with clamping.
 */
#include "discovery/records/ZvIpcInfo.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ZvText {

std::size_t boundedLength(const char* source, std::size_t size)
{
    const void* end = std::memchr(source, '\0', size);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - source) : size;
}

void copyBounded(char* destination, std::size_t size, const char* source, std::size_t length)
{
    if (size == 0)
        return;
    // A null source copies nothing and leaves the whole field zeroed.
    std::size_t count = source ? boundedLength(source, length) : 0;
    if (count > size - 1) {
        count = size - 1;
        // Step back over a multi-byte sequence that the cut would split, so the field stays valid UTF-8.
        while (count > 0 && (static_cast<unsigned char>(source[count]) & 0xC0) == 0x80)
            --count;
    }
    if (count > 0)
        std::memcpy(destination, source, count);
    std::memset(destination + count, 0, size - count);
}

void copyBounded(char* destination, std::size_t size, QStringView source)
{
    if (size == 0)
        return;
    auto* out = reinterpret_cast<unsigned char*>(destination);
    std::size_t used = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        char32_t code = source[i].unicode();
        if (code == 0)
            break;
        // A valid surrogate pair becomes one code point. A lone surrogate becomes U+FFFD, which
        // encodes in 3 bytes.
        if (QChar::isHighSurrogate(code) && i + 1 < source.size() &&
            QChar::isLowSurrogate(source[i + 1].unicode()))
            code = QChar::surrogateToUcs4(static_cast<char16_t>(code), source[++i].unicode());
        else if (QChar::isSurrogate(code))
            code = QChar::ReplacementCharacter;
        const std::size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        // A character that does not fit whole ends the copy and leaves room for the NUL. For
        // example, with size 4 and 2 bytes used, a 2-byte character stops the copy.
        if (used + length > size - 1)
            break;
        switch (length) {
        case 1:
            out[used] = static_cast<unsigned char>(code);
            break;
        case 2:
            out[used] = static_cast<unsigned char>(0xC0 | code >> 6);
            out[used + 1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            break;
        case 3:
            out[used] = static_cast<unsigned char>(0xE0 | code >> 12);
            out[used + 1] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            out[used + 2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            break;
        default:
            out[used] = static_cast<unsigned char>(0xF0 | code >> 18);
            out[used + 1] = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
            out[used + 2] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            out[used + 3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        }
        used += length;
    }
    std::memset(destination + used, 0, size - used);
}

int decimal(const char* text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits saturate at INT_MAX + 1 so the negative side can reach INT_MIN, while a positive
    // result is clamped to INT_MAX.
    constexpr qint64 limit = static_cast<qint64>(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min(value, limit - 1));
}

} // namespace ZvText
