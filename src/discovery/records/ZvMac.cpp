/*
 * Writes a six-byte MAC in three text forms and reads two of them back. One formatter fills a
 * preallocated string from a digit table, with or without a separator. The two readers decode into
 * a local buffer, so the output array is written only when every digit and separator is valid.
 * Comparison and the zero test work on the raw six bytes.
 */
#include "discovery/records/ZvMac.h"

#include <cstring>

namespace ZvMac {
namespace {

// Gives the value of one hex digit in either case, and -1 for anything else; the readers reject
// the text on -1.
int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Discovery formats a MAC for every answer it reads, so this avoids a printf-style pass.
QString format(const quint8* mac, const char* digits, char separator)
{
    // Six bytes take two digits each, which is 12 characters, plus five separators, which makes
    // 17; the loop writes every character, so none of the buffer stays uninitialized.
    QString text(separator ? 17 : 12, Qt::Uninitialized);
    QChar* out = text.data();
    // For byte 0x1A, the high nibble 1 and the low nibble 10 index the table to "1" and "A" ("a"
    // with the lower table).
    for (int i = 0; i < kSize; ++i) {
        if (separator && i > 0)
            *out++ = QLatin1Char(separator);
        *out++ = QLatin1Char(digits[mac[i] >> 4]);
        *out++ = QLatin1Char(digits[mac[i] & 0x0F]);
    }
    return text;
}

const char kUpper[] = "0123456789ABCDEF";
const char kLower[] = "0123456789abcdef";

} // namespace

QString toDisplay(const quint8* mac)
{
    return format(mac, kUpper, ':');
}

QString toColonLower(const quint8* mac)
{
    return format(mac, kLower, ':');
}

QString toHexLower(const quint8* mac)
{
    return format(mac, kLower, 0);
}

QString normalized(const QString& text)
{
    // Only the case changes, so a dash-separated or padded text stays different from the colon
    // key.
    return text.toUpper();
}

bool fromColonText(QStringView text, quint8* mac)
{
    if (text.size() != 17)
        return false;
    quint8 bytes[kSize];
    for (int i = 0; i < kSize; ++i) {
        // Byte i starts at 3*i: for i = 2 the digits sit at 6 and 7 and the separator before them
        // at 5. Separators may mix ':' and '-'.
        const int at = i * 3;
        if (i > 0 && text[at - 1] != QLatin1Char(':') && text[at - 1] != QLatin1Char('-'))
            return false;
        const int high = hexValue(text[at].unicode());
        const int low = hexValue(text[at + 1].unicode());
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<quint8>(high << 4 | low);
    }
    // The output is written only after all six bytes have parsed, so a failed read leaves mac as
    // it was.
    std::memcpy(mac, bytes, kSize);
    return true;
}

bool fromHexDigits(const char* text, std::size_t length, quint8* mac)
{
    if (text == nullptr || length != 2 * kSize)
        return false;
    quint8 bytes[kSize];
    for (int i = 0; i < kSize; ++i) {
        // The cast to unsigned char passes bytes above 127 as 128 to 255, which hexValue rejects.
        const int high = hexValue(static_cast<unsigned char>(text[2 * i]));
        const int low = hexValue(static_cast<unsigned char>(text[2 * i + 1]));
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<quint8>(high << 4 | low);
    }
    std::memcpy(mac, bytes, kSize);
    return true;
}

bool equal(const quint8* a, const quint8* b)
{
    return std::memcmp(a, b, kSize) == 0;
}

bool isZero(const quint8* mac)
{
    static const quint8 zero[kSize] = {};
    return equal(mac, zero);
}

} // namespace ZvMac
