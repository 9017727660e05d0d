/*
 * Encodes and decodes the recorder control protocol's fixed-size Ethernet frames. Requests and
 * replies share one layout: the two MACs, the EtherType, a four-byte magic, the message type and
 * result bytes, then a payload of texts each ended by ';', read up to the first zero byte. Request
 * builders check their texts, add the user name and an authentication field derived from the
 * password and the device text, and report the length for the header. parseReply and
 * splitRequestPayload take frames and payloads apart again, and the search-reply pair writes and
 * reads the ten recorder texts in one shared order.
 */
#include "nvr/raw/NvrRawCodec.h"

#include "discovery/records/ZvMac.h"
#include "discovery/records/ZvNvrCtrl.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <cstring>

namespace {

// Written at bytes 14 to 17 of every frame.
constexpr char kMagic[4] = {'R', 'E', 'C', 'O'};
// Set network carries nine texts, the authentication field, ';' and the port; the header counts 80 bytes
// beyond the texts for the field, the separator and the port.
constexpr int kSetNetworkExtra = 80;
// The texts before the authentication field in a set-network payload: name, address, number, mask,
// gateway, DNS, model, firmware and user name.
constexpr int kSetNetworkTexts = 9;

bool hasForbiddenCharacter(const QByteArray& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](char c) {
        // Works on UTF-8 bytes, so multi-byte characters pass, since all their bytes are 0x80 or
        // above.
        const auto byte = static_cast<unsigned char>(c);
        return c == ';' || byte < 0x20 || byte == 0x7f;
    });
}

void setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

void appendText(QByteArray& payload, const QByteArray& text)
{
    payload.append(text);
    payload.append(';');
}

} // namespace

namespace NvrRaw {

QString captureFilter()
{
    // Captures only frames of this EtherType and of the fixed frame length, so shorter or longer
    // frames never reach the parser.
    return QString::asprintf("ether proto 0x8008 and len==%d", kFrameSize);
}

QString checkFieldText(const QString& label, const QString& text, int maxChars)
{
    const QByteArray bytes = text.toUtf8();
    if (hasForbiddenCharacter(bytes))
        return QStringLiteral("%1 must not contain ';' or control characters.").arg(label);
    // The limit is in UTF-8 bytes. Example: a limit of 4 refuses "café", which is five bytes. An
    // empty result means the text passes.
    if (bytes.size() > maxChars)
        return QStringLiteral("%1 is longer than %2 characters.").arg(label).arg(maxChars);
    return QString();
}

QByteArray authenticationField(const QByteArray& password, const QByteArray& deviceText)
{
    // The hex MD5 of the password is the HMAC-SHA-512 key over the device text, giving a 64-byte
    // field.
    const QByteArray digestHex = QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex();
    QByteArray field = QMessageAuthenticationCode::hash(digestHex, deviceText, QCryptographicHash::Sha512);
    // Zero and ';' bytes would end or split the payload when it is parsed, so they become 0xff.
    for (char& c : field) {
        if (c == '\0' || c == ';')
            c = static_cast<char>(0xff);
    }
    return field;
}

QByteArray buildFrame(const quint8* sourceMac, const NvrRequestHeader& header, const QByteArray& payload)
{
    static const quint8 kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    static const quint8 kZero[6] = {};
    // An all-zero target means broadcast.
    const quint8* destination = std::memcmp(header.targetMac, kZero, 6) == 0 ? kBroadcast : header.targetMac;
    QByteArray frame =
        buildReplyFrame(destination, sourceMac, static_cast<quint8>(header.messageType), 0, QByteArray());
    // The copy takes the smallest of the header length, the payload size and kMaxPayload; the
    // bytes beyond stay zero.
    const int length = std::min({header.payloadLength, static_cast<int>(payload.size()), kMaxPayload});
    if (length > 0)
        std::memcpy(frame.data() + kHeaderSize, payload.constData(), static_cast<std::size_t>(length));
    return frame;
}

QByteArray buildReplyFrame(const quint8* destinationMac, const quint8* sourceMac, quint8 messageType,
                           quint8 result, const QByteArray& payload)
{
    // The frame starts zero-filled, so byte 18 and the unused payload tail stay zero, and a short
    // payload is followed by the zero that ends parsing.
    QByteArray frame(kFrameSize, '\0');
    char* bytes = frame.data();
    std::memcpy(bytes, destinationMac, 6);
    std::memcpy(bytes + 6, sourceMac, 6);
    bytes[12] = static_cast<char>(kEtherTypeHigh);
    bytes[13] = static_cast<char>(kEtherTypeLow);
    std::memcpy(bytes + 14, kMagic, sizeof kMagic);
    bytes[19] = static_cast<char>(messageType);
    bytes[20] = static_cast<char>(result);
    // A payload longer than kMaxPayload is cut.
    const int length = std::min(static_cast<int>(payload.size()), kMaxPayload);
    if (length > 0)
        std::memcpy(bytes + kHeaderSize, payload.constData(), static_cast<std::size_t>(length));
    return frame;
}

bool setNetworkPayload(const ZvNvrCtrl& settings, const NvrCredentials& credentials,
                       const QByteArray& deviceText, QByteArray& payload, int& headerLength, QString* reason)
{
    struct Field
    {
        const char* label;
        QString text;
        int maxChars;
    };
    const Field fields[] = {
        {"Device name", settings.deviceName(), kMaxDeviceNameChars},
        {"IP address", settings.ipv4Address(), kMaxFieldChars},
        {"Subnet mask", settings.subnetMask(), kMaxFieldChars},
        {"Gateway", settings.gateway(), kMaxFieldChars},
        {"DNS server", settings.dns(), kMaxFieldChars},
        {"Model", settings.model(), kMaxFieldChars},
        {"Firmware version", settings.software(), kMaxFirmwareChars},
    };
    // The first failing field's reason is returned; the user name is checked by
    // NvrCredentials::make.
    for (const Field& field : fields) {
        const QString problem = checkFieldText(QString::fromLatin1(field.label), field.text, field.maxChars);
        if (!problem.isEmpty()) {
            setReason(reason, problem);
            return false;
        }
    }
    QByteArray text;
    appendText(text, fields[0].text.toUtf8());
    appendText(text, fields[1].text.toUtf8());
    // The record number goes third, between the address and the mask, so the texts do not follow
    // the order of the fields array.
    appendText(text, QByteArray::number(settings.number()));
    for (int i = 2; i < 7; ++i)
        appendText(text, fields[i].text.toUtf8());
    appendText(text, QByteArray(credentials.userName));
    // The header length counts the texts plus 80 for the field, the separator and the port, and is
    // checked before the field is appended. Example: 150 bytes of texts give 230.
    const int length = static_cast<int>(text.size()) + kSetNetworkExtra;
    if (length > kMaxPayload) {
        setReason(
            reason,
            QStringLiteral("The settings are %1 bytes too long for one request.").arg(length - kMaxPayload));
        return false;
    }
    // The field is followed by ';' and the port with no closing ';', which splitRequestPayload
    // reads as its single trailing text.
    text.append(authenticationField(QByteArray(credentials.password), deviceText));
    text.append(';');
    text.append(QByteArray::number(settings.httpPort()));
    payload = text;
    headerLength = length;
    return true;
}

bool loginPayload(const NvrCredentials& credentials, const QByteArray& deviceText, QByteArray& payload,
                  int& headerLength)
{
    QByteArray text;
    appendText(text, QByteArray(credentials.userName));
    // Counts the user name with its ';' plus kAuthSize for the field.
    headerLength = static_cast<int>(text.size()) + kAuthSize;
    text.append(authenticationField(QByteArray(credentials.password), deviceText));
    payload = text;
    // The payload and length are written even when the result is false.
    return headerLength <= kMaxPayload;
}

bool systemTimePayload(const NvrSystemTime& time, const NvrCredentials& credentials,
                       const QByteArray& deviceText, QByteArray& payload, int& headerLength, QString* reason)
{
    const struct
    {
        const char* label;
        const QString& text;
    } texts[] = {{"Date", time.date},
                 {"Time", time.time},
                 {"Time zone", time.zoneName},
                 {"NTP server", time.ntpServer}};
    // Only the four free texts are checked; the numbers are written by QByteArray::number.
    for (const auto& field : texts) {
        const QString problem = checkFieldText(QString::fromLatin1(field.label), field.text, kMaxFieldChars);
        if (!problem.isEmpty()) {
            setReason(reason, problem);
            return false;
        }
    }
    QByteArray text;
    // Unlike set network, the user name and field come first, followed by the time values, each
    // ended by ';'.
    appendText(text, QByteArray(credentials.userName));
    text.append(authenticationField(QByteArray(credentials.password), deviceText));
    text.append(';');
    appendText(text, QByteArray::number(time.utcOffsetMinutes));
    appendText(text, QByteArray::number(time.daylightSaving));
    appendText(text, time.date.toUtf8());
    appendText(text, time.time.toUtf8());
    appendText(text, time.zoneName.toUtf8());
    appendText(text, QByteArray::number(time.ntpEnabled));
    appendText(text, QByteArray::number(time.utcSeconds));
    appendText(text, time.ntpServer.toUtf8());
    // Here the header length equals the bytes built, and the check comes after everything is
    // appended.
    if (text.size() > kMaxPayload) {
        setReason(reason, QStringLiteral("The time setting is %1 bytes too long for one request.")
                              .arg(text.size() - kMaxPayload));
        return false;
    }
    payload = text;
    headerLength = static_cast<int>(text.size());
    return true;
}

QByteArray searchReplyPayload(const ZvNvrCtrl& recorder)
{
    const QString texts[] = {
        recorder.deviceName(), recorder.ipv4Address(), recorder.subnetMask(),
        recorder.gateway(),    recorder.dns(),         recorder.software(),
        recorder.model(),      recorder.mac(),         QString::number(recorder.httpPort()),
        recorder.runtime()};
    QByteArray payload;
    for (const QString& text : texts) {
        // Each text is cut to kMaxFieldChars bytes and its ';' characters become spaces, so the
        // ten fields keep their places.
        QByteArray bytes = text.toUtf8().left(kMaxFieldChars);
        bytes.replace(';', ' ');
        appendText(payload, bytes);
    }
    // The payload ends with ';' unless this final cut shortens it.
    return payload.left(kMaxPayload);
}

bool recorderFromSearchReply(const NvrRawReply& reply, ZvNvrCtrl& recorder)
{
    constexpr int kFields = 10;
    quint8 mac[6] = {};
    // Nine fields are enough, leaving the run-up time empty. The MAC text at index 7 must parse
    // and must match the frame's source MAC.
    if (reply.fields.size() < kFields - 1 || !ZvMac::fromColonText(QString::fromUtf8(reply.fields[7]), mac) ||
        !ZvMac::equal(mac, reply.sourceMac))
        return false;
    // value() returns an empty text for a missing index.
    const auto text = [&](int i) { return QString::fromUtf8(reply.fields.value(i)); };
    recorder = ZvNvrCtrl();
    recorder.setDeviceName(text(0));
    recorder.setIpv4Address(text(1));
    recorder.setSubnetMask(text(2));
    recorder.setGateway(text(3));
    recorder.setDns(text(4));
    recorder.setSoftware(text(5));
    recorder.setModel(text(6));
    recorder.setMac(ZvMac::toDisplay(mac));
    recorder.setHttpPort(text(8).toInt());
    recorder.setRuntime(text(9));
    // The reply does not say whether the recorder is activated: unknown, so that it neither counts as
    // inactive nor overrides what discovery says.
    recorder.setActiveStatus(kActivationUnknown);
    return true;
}

bool parseReply(const char* data, std::size_t size, NvrRawReply& reply)
{
    // Byte 20, the result, must exist.
    if (size <= 20)
        return false;
    reply = NvrRawReply();
    std::memcpy(reply.sourceMac, data + 6, 6);
    reply.messageType = static_cast<quint8>(data[19]);
    reply.result = static_cast<quint8>(data[20]);
    // Reading stops at the frame size or at the first zero byte, whichever comes first.
    const std::size_t end = std::min<std::size_t>(size, kFrameSize);
    std::size_t start = kHeaderSize;
    std::size_t i = start;
    for (; i < end && data[i] != '\0'; ++i) {
        if (data[i] != ';')
            continue;
        // separators counts every ';', even past the field limit. Example: "a;;b" gives the fields
        // "a", "" and "b" with two separators.
        ++reply.separators;
        if (reply.fields.size() < kMaxReplyFields)
            reply.fields.append(
                QByteArray(data + start, static_cast<int>(std::min<std::size_t>(i - start, kMaxFieldChars))));
        start = i + 1;
    }
    // A text after the last ';' is kept when it is not empty, so a payload ending with ';' adds no
    // empty field.
    if (i > start && reply.fields.size() < kMaxReplyFields)
        reply.fields.append(
            QByteArray(data + start, static_cast<int>(std::min<std::size_t>(i - start, kMaxFieldChars))));
    return true;
}

bool splitRequestPayload(int messageType, const QByteArray& payload, RequestFields& out)
{
    int texts = 0;
    // Other message types, such as search, have no payload to split.
    if (messageType == SetNetwork)
        texts = kSetNetworkTexts;
    else if (messageType == Reset || messageType == Reboot || messageType == SetSystemTime)
        texts = 1;
    else
        return false;
    out = RequestFields();
    int position = 0;
    for (int i = 0; i < texts; ++i) {
        const int separator = payload.indexOf(';', position);
        if (separator < 0)
            return false;
        out.texts.append(payload.mid(position, separator - position));
        position = separator + 1;
    }
    // The field is exactly kAuthSize bytes and may contain ';', so it is taken by length rather
    // than by separator.
    if (payload.size() < position + kAuthSize)
        return false;
    out.authentication = payload.mid(position, kAuthSize);
    position += kAuthSize;
    // Reset and reboot end with the field; anything after it is ignored.
    if (messageType == Reset || messageType == Reboot)
        return true;
    if (position >= payload.size() || payload.at(position) != ';')
        return false;
    QByteArray rest = payload.mid(position + 1);
    const int nul = rest.indexOf('\0');
    if (nul >= 0)
        rest.truncate(nul);
    // Set network leaves the port here; set system time leaves its eight values, with the final
    // empty text dropped because every value ends with ';'.
    out.trailing = rest.split(';');
    if (!out.trailing.isEmpty() && out.trailing.constLast().isEmpty())
        out.trailing.removeLast();
    return true;
}

} // namespace NvrRaw

bool NvrCredentials::make(const quint8* mac, const QString& userName, const QString& password,
                          NvrCredentials& out, QString* reason)
{
    // The user name gets the field rule. The password gets only its length and a zero-byte test,
    // since it enters the frame only through the hash and may contain ';'.
    QString problem =
        NvrRaw::checkFieldText(QStringLiteral("User name"), userName, NvrRaw::kMaxUserNameChars);
    const QByteArray passwordBytes = password.toUtf8();
    if (problem.isEmpty() && passwordBytes.size() > NvrRaw::kMaxPasswordChars)
        problem = QStringLiteral("Password is longer than %1 characters.").arg(NvrRaw::kMaxPasswordChars);
    if (problem.isEmpty() && passwordBytes.contains('\0'))
        problem = QStringLiteral("Password must not contain a zero character.");
    if (!problem.isEmpty()) {
        setReason(reason, problem);
        return false;
    }
    // Resetting first keeps nothing of an earlier value; without a MAC, the reset value stays.
    out = NvrCredentials();
    if (mac)
        std::memcpy(out.mac, mac, 6);
    const QByteArray userBytes = userName.toUtf8();
    std::memcpy(out.userName, userBytes.constData(), static_cast<std::size_t>(userBytes.size()));
    std::memcpy(out.password, passwordBytes.constData(), static_cast<std::size_t>(passwordBytes.size()));
    return true;
}
