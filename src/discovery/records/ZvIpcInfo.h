#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <cstddef>
#include <type_traits>

// Bounded copies into and out of the fixed text arrays of the device records. A field of size N
// holds at most N - 1 bytes and always ends with a NUL; a cut never splits a UTF-8 sequence.
namespace ZvText {

void copyBounded(char* destination, std::size_t size, const char* source, std::size_t length);
// The same for UTF-16 text, encoded to UTF-8 straight into the field.
void copyBounded(char* destination, std::size_t size, QStringView source);
// Decimal text as devices send it: optional blanks and sign, then digits; reading stops at the first
// other character, an empty or non-numeric text is 0 and values beyond the int range are clamped.
int decimal(const char* text, std::size_t length);
inline int decimal(const QByteArray& text)
{
    return decimal(text.constData(), static_cast<std::size_t>(text.size()));
}
// Length of the text in a fixed array: up to the first NUL, never past the array.
std::size_t boundedLength(const char* source, std::size_t size);

template <std::size_t N> void copy(char (&destination)[N], const char* source, std::size_t length)
{
    copyBounded(destination, N, source, length);
}

template <std::size_t N> void copy(char (&destination)[N], const QByteArray& source)
{
    copyBounded(destination, N, source.constData(), static_cast<std::size_t>(source.size()));
}

template <std::size_t N> void copy(char (&destination)[N], const QString& source)
{
    copyBounded(destination, N, QStringView(source));
}

template <std::size_t N> QByteArray bytes(const char (&source)[N])
{
    return QByteArray(source, static_cast<int>(boundedLength(source, N)));
}

template <std::size_t N> QString read(const char (&source)[N])
{
    return QString::fromUtf8(source, static_cast<int>(boundedLength(source, N)));
}

} // namespace ZvText

// The camera record that discovery fills from every answer, that network modification reads, and
// that the pending-request table stores. Plain data in a fixed layout, zero on construction.
struct ZvIpcInfo
{
    // Request kinds held in `requestKind`.
    enum RequestKind : qint32
    {
        RawModify = 0,
        UdpModify = 1,
        Challenge = 7,
        Activate = 8,
        SetSqaChallenge = 9,
        SetSqa = 10,
        QaChallenge = 11,
    };
    // Outcomes held in `result` (except in a pending-table slot, where it is the send time).
    enum Result : qint32
    {
        Success = 0,
        TimedOut = 1,
        Failed = -1,
        PortsOnOneSubnet = 2,
        DeviceNameInvalid = 3,
    };

    quint8 mac[6] = {};
    char userName[64] = {};
    char password[64] = {};
    quint8 reserved = 0;
    char deviceName[128] = {};
    qint32 activeStatus = 0;
    char ipv4Address[32] = {};
    quint8 httpEnable = 0;
    qint32 httpPort = 0;
    quint8 httpsEnable = 0;
    qint32 httpsPort = 0;
    char subnetMask[32] = {};
    char gateway[32] = {};
    char dns[32] = {};
    char model[32] = {};
    char software[32] = {};
    char hardware[32] = {};
    char oemModel[32] = {};
    char serialNumber[64] = {};
    qint32 runtime = 0;
    qint32 requestKind = 0;
    quint8 rawPath = 0;
    quint8 wifiConflict = 0;
    qint32 pwdStrengthType = 0;
    qint32 result = 0;
};

static_assert(std::is_trivially_copyable<ZvIpcInfo>::value, "ZvIpcInfo is copied as plain bytes");
static_assert(std::is_standard_layout<ZvIpcInfo>::value, "ZvIpcInfo keeps its declared layout");
