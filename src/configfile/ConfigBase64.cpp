/*
 * Decodes Base64 text in groups of four characters through a 256-entry lookup table built at
 * compile time. The output goes into a buffer sized up front, which is then cut to the bytes
 * actually written.
 */
#include "configfile/ConfigBase64.h"

#include <array>

namespace {

// Marks bytes outside the alphabet; 255 lies above every 6-bit value from 0 to 63.
constexpr quint8 kOutside = 255;

constexpr std::array<quint8, 256> makeTable()
{
    std::array<quint8, 256> table{};
    for (auto& value : table)
        value = kOutside;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 i = 0; i < 64; ++i)
        table[static_cast<quint8>(alphabet[i])] = i;
    return table;
}

constexpr std::array<quint8, 256> kTable = makeTable();

} // namespace

ConfigBase64 decodeConfigBase64(const QByteArray& text)
{
    ConfigBase64 result;
    const auto* in = reinterpret_cast<const quint8*>(text.constData());
    const int size = text.size();
    // Leaves room for every full group plus up to three bytes of a partial one; for example, 10
    // characters reserve 9 bytes and write at most 7.
    result.bytes.resize(size / 4 * 3 + 3);
    auto* out = reinterpret_cast<quint8*>(result.bytes.data());
    int written = 0;
    auto value = [&](int index) {
        const quint8 v = kTable[in[index]];
        // '=' is outside the alphabet too, so padding in the first or second place of a group
        // marks the text as ill-formed.
        if (v == kOutside)
            result.wellFormed = false;
        return static_cast<unsigned>(v);
    };

    for (int i = 0; i < size; i += 4) {
        const int left = size - i;
        // Devices pad every group, so a short last group means the text was cut.
        if (left < 4)
            result.wellFormed = false;
        // A single trailing character holds only 6 bits, which is too few for a byte.
        if (left < 2)
            break;
        const unsigned a = value(i);
        const unsigned b = value(i + 1);
        // Each character gives 6 bits: a supplies the top 6 bits and the top 2 bits of b the rest.
        // For example, a = 19 and b = 22 give 76 | 1 = 77. The quint8 cast drops any bits shifted
        // past 8.
        out[written++] = static_cast<quint8>((a << 2) | (b >> 4));
        if (left == 2 || in[i + 2] == '=')
            break;
        const unsigned c = value(i + 2);
        out[written++] = static_cast<quint8>((b << 4) | (c >> 2));
        if (left == 3 || in[i + 3] == '=')
            break;
        const unsigned d = value(i + 3);
        out[written++] = static_cast<quint8>((c << 6) | d);
    }
    result.bytes.resize(written);
    return result;
}
