/*
 * Helpers for text in fixed-size character fields: measuring a string that may lack its
 * terminator, copying into a field with zero fill, and reading a decimal integer with clamping
 * instead of overflow.
 */
#include "discovery/ZvIpcInfo.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ZvText {

std::size_t boundedLength(const char* source, std::size_t size)
{
    const void* end = std::memchr(source, '\0', size);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - source) : size;
}

// The field always ends up NUL-terminated, with every byte after the text zeroed; a null source
// gives an empty field. Example: size 4 and source "abcdef" give count 6, cut to 3, so the field
// holds "abc" and one zero.
void copyBounded(char* destination, std::size_t size, const char* source, std::size_t length)
{
    if (size == 0)
        return;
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

// Skips leading spaces and tabs, takes one sign, then reads digits until the first non-digit. No
// digits gives 0, so "  -12x" gives -12 and "x" gives 0.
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
    // One past INT_MAX, so a negative number can reach INT_MIN while a positive one is clamped to
    // INT_MAX.
    constexpr qint64 limit = static_cast<qint64>(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min(value, limit - 1));
}

} // namespace ZvText
