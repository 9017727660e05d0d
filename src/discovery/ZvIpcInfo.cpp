#include "discovery/ZvIpcInfo.h"

#include <cstring>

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

} // namespace ZvText
