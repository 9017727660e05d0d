#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstddef>

class ZvNvrCtrl;

// The recorders' raw-Ethernet control protocol: one 256-byte frame per request or reply, ethertype
// 0x8008, magic "RECO", then message type, result and a ';'-separated text payload. The program and the
// device simulator both build and read frames here, so there is one definition of the wire.
namespace NvrRaw {

constexpr int kFrameSize = 256;
constexpr int kHeaderSize = 21;
constexpr int kMaxPayload = kFrameSize - kHeaderSize; // 235
constexpr int kAuthSize = 64;
constexpr int kMaxFieldChars = 127;
constexpr int kMaxReplyFields = 32; // 32 fields of 128 bytes: the 4096 bytes of a reply record
constexpr int kMaxDeviceTextChars = 127;
constexpr int kMaxDeviceNameChars = 32;
constexpr int kMaxFirmwareChars = 23;
constexpr int kMaxUserNameChars = 31; // the credentials block holds 32 bytes with the terminator
constexpr int kMaxPasswordChars = 63;
constexpr quint8 kEtherTypeHigh = 0x80;
constexpr quint8 kEtherTypeLow = 0x08;
// The activation state of a recorder found by the control protocol's search, which does not carry it.
constexpr int kActivationUnknown = -1;
// The device-related text that enters the authentication field unless the settings name another.
constexpr const char* kDefaultDeviceText = "KestrixRecorderControl";

// Only full-size frames of the protocol reach the capture loop.
QString captureFilter();

enum MessageType : quint8
{
    Search = 1,
    SetNetwork = 2,
    Reset = 5,
    Reboot = 6,
    SetSystemTime = 7
};

// Results a recorder reports in byte 20 of its reply.
enum Result : int
{
    Success = 0,
    WrongCredentials = 32,
    NoPermission = 33,
    NetworkError = 34,
    SuccessAlternative = 255,
    TimedOut = -1
};

} // namespace NvrRaw

// The in-memory description of one request (76 bytes): target MAC (all zeros: every recorder), message
// type and payload length.
struct NvrRequestHeader
{
    quint8 reserved0[32] = {};
    quint8 targetMac[6] = {};
    quint8 reserved1[26] = {};
    qint32 messageType = 0;
    quint8 reserved2[4] = {};
    qint32 payloadLength = 0;
};
static_assert(sizeof(NvrRequestHeader) == 76, "the request header is 76 bytes");

// Handed to every request: the target's MAC and the login of the recorder page.
struct NvrCredentials
{
    quint8 mac[6] = {};
    char userName[32] = {};
    char password[64] = {};

    // False (with the reason) when the user name or the password does not fit or holds a character
    // that the ';'-separated payload cannot carry.
    static bool make(const quint8* mac, const QString& userName, const QString& password, NvrCredentials& out,
                     QString* reason = nullptr);
};
static_assert(sizeof(NvrCredentials) == 102, "the credentials block is 6 + 32 + 64 bytes");

// The eight fields of a time setting.
struct NvrSystemTime
{
    int utcOffsetMinutes = 0; // east of UTC
    int daylightSaving = 0;   // 1 when the zone observes it
    QString date;             // "yyyy-MM-dd", local
    QString time;             // "HH:mm:ss", local
    QString zoneName;         // e.g. "UTC", "Europe/Berlin"
    int ntpEnabled = 0;
    qint64 utcSeconds = 0; // the same moment as seconds since 1970 (UTC)
    QString ntpServer;     // empty when NTP is off
};

// A reply as handed to the callback.
struct NvrRawReply
{
    quint8 sourceMac[6] = {};
    int messageType = 0;
    int result = 0;
    QList<QByteArray> fields; // at most kMaxReplyFields, each at most kMaxFieldChars bytes
    int separators = 0;       // ';' found in the payload
};

namespace NvrRaw {

// 64 bytes from the password and the device-related text: the MD5 digest of the password as 32
// lower-case hex characters, run through HMAC-SHA-512 keyed with the device text, then every 0x00 and
// ';' byte replaced by 0xFF so that the field can sit in the ';'-separated payload.
QByteArray authenticationField(const QByteArray& password, const QByteArray& deviceText);

// The frame of one request sent from the adapter with this MAC.
QByteArray buildFrame(const quint8* sourceMac, const NvrRequestHeader& header, const QByteArray& payload);
// A reply frame (result in byte 20), addressed to the requester.
QByteArray buildReplyFrame(const quint8* destinationMac, const quint8* sourceMac, quint8 messageType,
                           quint8 result, const QByteArray& payload);

// Payloads; false with the reason, and nothing built, when a text does not fit or holds ';' or a control
// character (the recorder would read shifted fields) or the payload outgrows the frame.
bool setNetworkPayload(const ZvNvrCtrl& settings, const NvrCredentials& credentials,
                       const QByteArray& deviceText, QByteArray& payload, int& headerLength,
                       QString* reason = nullptr);
bool loginPayload(const NvrCredentials& credentials, const QByteArray& deviceText, QByteArray& payload,
                  int& headerLength);
bool systemTimePayload(const NvrSystemTime& time, const NvrCredentials& credentials,
                       const QByteArray& deviceText, QByteArray& payload, int& headerLength,
                       QString* reason = nullptr);

// Empty (with the reason) when the text may travel in a payload field of at most maxChars bytes.
QString checkFieldText(const QString& label, const QString& text, int maxChars);

// The search reply: device name, IPv4 address, subnet mask, gateway, DNS server, firmware version, model,
// MAC (colon form), HTTP port and uptime, each ended by ';'. Texts that would not fit are cut.
QByteArray searchReplyPayload(const ZvNvrCtrl& recorder);
// The recorder a search reply describes; false when the reply has too few fields or no valid MAC.
bool recorderFromSearchReply(const NvrRawReply& reply, ZvNvrCtrl& recorder);

// Reads a captured frame of more than 20 bytes into a reply; false for shorter frames. The payload ends
// at the first 0x00 byte.
bool parseReply(const char* data, std::size_t size, NvrRawReply& reply);

// The fields of a request payload as a device reads them: the texts before the authentication field,
// the 64-byte field and what follows it. False when the payload has no authentication field where the
// message type puts it.
struct RequestFields
{
    QList<QByteArray> texts;
    QByteArray authentication;
    QList<QByteArray> trailing;
};
bool splitRequestPayload(int messageType, const QByteArray& payload, RequestFields& out);

} // namespace NvrRaw
