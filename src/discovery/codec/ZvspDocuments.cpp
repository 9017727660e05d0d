/*
 * Builds and reads the protocol's XML documents. A ZvspDocument is a root name with an ordered
 * list of name/text children. The request and reply builders add children in wire order, serialise
 * writes them after a fixed declaration, and toDatagram refuses any text at or over a size limit
 * before appending the check value. parseXml goes the other way and keeps only the text of the
 * root's direct children. Request Ids start with the sending adapter's MAC in hex, which idMatches
 * checks when the answer comes back.
 */
#include "discovery/codec/ZvspDocuments.h"

#include "discovery/codec/ZvspChecksum.h"
#include "discovery/codec/ZvspSearchAnswer.h"
#include "discovery/records/ZvMac.h"

#include <QXmlStreamReader>
#include <algorithm>

// Every child with the name is removed, not just the first.
void ZvspDocument::remove(const QString& name)
{
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const QPair<QString, QString>& child) { return child.first == name; }),
                   children.end());
}

// Tells a missing member apart from one that is present but empty, which value cannot do.
bool ZvspDocument::contains(QLatin1String name) const
{
    return std::any_of(children.cbegin(), children.cend(),
                       [&](const QPair<QString, QString>& child) { return child.first == name; });
}

// When a name repeats, the first match wins. A missing name gives a null QString.
QString ZvspDocument::value(QLatin1String name) const
{
    for (const auto& child : children) {
        if (child.first == name)
            return child.second;
    }
    return QString();
}

namespace ZvspDocuments {

// The declaration ends in CR LF, ahead of the root element.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

namespace {

const QString kNvr = QStringLiteral("NVR");

// Escaping works per UTF-8 byte, and multi-byte characters pass through because none of their
// bytes match a case. Quotes stay as they are because values are written only as element text. CR
// becomes a character reference so that an XML reader does not turn it into LF.
void appendEscaped(QByteArray& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
}

ZvspDocument query(const QString& id)
{
    ZvspDocument document;
    document.root = QStringLiteral("Query");
    document.add(QStringLiteral("Id"), id);
    return document;
}

// Children come out in the order added: Id, Types, then DeviceTypes for a recorder.
ZvspDocument reply(const QString& id, const QString& types, bool nvr)
{
    ZvspDocument document;
    document.root = QStringLiteral("Reply");
    document.add(QStringLiteral("Id"), id);
    document.add(QStringLiteral("Types"), types);
    if (nvr)
        document.add(QStringLiteral("DeviceTypes"), kNvr);
    return document;
}

// Target requests put DeviceTypes before Types, then the device MAC in lower-case colon form.
void addTargetFamily(ZvspDocument& document, const QString& types, const quint8* deviceMac, bool nvr)
{
    if (nvr)
        document.add(QStringLiteral("DeviceTypes"), kNvr);
    document.add(QStringLiteral("Types"), types);
    document.add(QStringLiteral("MAC"), ZvMac::toColonLower(deviceMac));
}

// Writes the same members that readSearchMembers reads, so a simulated reply carries every value
// the decoder looks for.
void addSearchMembers(ZvspDocument& document, const ZvIpcInfo& record)
{
    document.add(QStringLiteral("ActiveStatus"), QString::number(record.activeStatus));
    document.add(QStringLiteral("HttpPort"), QString::number(record.httpPort));
    document.add(QStringLiteral("HttpEnable"), QString::number(record.httpEnable));
    document.add(QStringLiteral("HttpsEnable"), QString::number(record.httpsEnable));
    document.add(QStringLiteral("HttpsPort"), QString::number(record.httpsPort));
    for (const ZvspSearchAnswer::TextMember& member : ZvspSearchAnswer::kSearchTextMembers)
        document.add(QString::fromLatin1(member.key), member.read(record));
    document.add(QStringLiteral("Runtime"), QString::number(record.runtime));
    document.add(QStringLiteral("SN"), ZvText::read(record.serialNumber));
    document.add(QStringLiteral("PwdStrengthType"), QString::number(record.pwdStrengthType));
}

} // namespace

QByteArray serialise(const ZvspDocument& document)
{
    QByteArray out(kDeclaration);
    const QByteArray root = document.root.toUtf8();
    // Element names are written as they are; only the texts are escaped.
    out += '<' + root + '>';
    for (const auto& child : document.children) {
        const QByteArray name = child.first.toUtf8();
        out += '<' + name + '>';
        appendEscaped(out, child.second);
        out += "</" + name + '>';
    }
    out += "</" + root + '>';
    return out;
}

QByteArray toDatagram(const ZvspDocument& document, int limit)
{
    const QByteArray text = serialise(document);
    // A text at or over the limit gives an empty array. Otherwise the datagram is the text plus
    // two check bytes, so it is at most limit + 1 bytes long.
    if (text.size() >= limit)
        return QByteArray();
    return ZvspChecksum::append(text);
}

bool parseXml(const char* data, std::size_t size, ZvspDocument& document)
{
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(kMaxDatagramSize))
        return false;
    // fromRawData wraps the caller's bytes without copying them, so they must outlive the reader,
    // which ends with this function.
    QXmlStreamReader reader(QByteArray::fromRawData(data, static_cast<int>(size)));
    if (!reader.readNextStartElement())
        return false;
    document.root = reader.name().toString();
    document.children.clear();
    // Each direct child of the root becomes one pair. SkipChildElements keeps only the text and
    // drops anything nested inside a child.
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        document.children.append({name, reader.readElementText(QXmlStreamReader::SkipChildElements)});
    }
    // Read to the end so that a truncated or malformed tail refuses the whole document.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

QString requestId(const quint8* adapterMac)
{
    // Each call draws a new random GUID, so every request gets its own Id.
    return requestId(adapterMac, QUuid::createUuid());
}

QString requestId(const quint8* adapterMac, const QUuid& guid)
{
    // The Id is the MAC in hex, a dash, then the GUID in upper-case hex, except the third group,
    // which is printed lower-case.
    return ZvMac::toHexLower(adapterMac) + QLatin1Char('-') +
           QString::asprintf("%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2,
                             guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                             guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
}

bool idMatches(const QString& id, const quint8* adapterMac)
{
    // Only the first twice ZvMac::kSize characters are read, which is 12 for a six-byte MAC. The
    // rest of the Id is not checked.
    if (id.size() < 2 * ZvMac::kSize)
        return false;
    const QByteArray digits = id.left(2 * ZvMac::kSize).toLatin1();
    quint8 mac[ZvMac::kSize];
    return ZvMac::fromHexDigits(digits.constData(), static_cast<std::size_t>(digits.size()), mac) &&
           ZvMac::equal(mac, adapterMac);
}

QByteArray searchRequest(const QString& id, bool nvr)
{
    ZvspDocument document = query(id);
    document.add(QStringLiteral("Types"), QStringLiteral("search"));
    if (nvr)
        document.add(QStringLiteral("DeviceTypes"), kNvr);
    return toDatagram(document, kSearchLimit);
}

QByteArray nvrModifyRequest(const QString& id, const ZvNvrCtrl& nvr, const QString& userName,
                            const QString& password)
{
    quint8 mac[ZvMac::kSize];
    // A recorder whose MAC text does not parse gets no request. Otherwise the MAC is written back
    // in lower-case colon form, whatever form it was stored in.
    if (!ZvMac::fromColonText(nvr.mac(), mac))
        return QByteArray();
    ZvspDocument document = query(id);
    document.add(QStringLiteral("Types"), QStringLiteral("modify"));
    document.add(QStringLiteral("DeviceTypes"), kNvr);
    document.add(QStringLiteral("MAC"), ZvMac::toColonLower(mac));
    document.add(QStringLiteral("IPv4Address"), nvr.ipv4Address());
    document.add(QStringLiteral("HttpPort"), QString::number(nvr.httpPort()));
    document.add(QStringLiteral("IPv4SubnetMask"), nvr.subnetMask());
    document.add(QStringLiteral("IPv4Gateway"), nvr.gateway());
    document.add(QStringLiteral("DNSIp"), nvr.dns());
    document.add(QStringLiteral("DeviceName"), nvr.deviceName());
    document.add(QStringLiteral("UserName"), userName);
    document.add(QStringLiteral("Password"), password);
    return toDatagram(document, kModifyLimit);
}

QString challengeTypes(ChallengeKind kind)
{
    switch (kind) {
    case ChallengeKind::SetSqaChallenge:
        return QStringLiteral("SetSqaChallenge");
    case ChallengeKind::QaChallenge:
        return QStringLiteral("QAChallenge");
    case ChallengeKind::Challenge:
        break;
    }
    return QStringLiteral("challenge");
}

QByteArray challengeRequest(const QString& id, const quint8* deviceMac, const QString& publicKey,
                            ChallengeKind kind, bool nvr)
{
    ZvspDocument document = query(id);
    addTargetFamily(document, challengeTypes(kind), deviceMac, nvr);
    document.add(QStringLiteral("PublicKey"), publicKey);
    return toDatagram(document, kChallengeLimit);
}

QByteArray activateRequest(const QString& id, const quint8* deviceMac, const QString& password,
                           const QString& keyId, bool nvr)
{
    ZvspDocument document = query(id);
    addTargetFamily(document, QStringLiteral("activate"), deviceMac, nvr);
    document.add(QStringLiteral("Password"), password);
    document.add(QStringLiteral("KeyID"), keyId);
    return toDatagram(document, kChallengeLimit);
}

QByteArray setSqaRequest(const QString& id, const quint8* deviceMac, const QString& password,
                         const std::array<SecurityQuestion, 3>& questions, const QString& keyId, bool nvr)
{
    ZvspDocument document = query(id);
    addTargetFamily(document, QStringLiteral("SetSQA"), deviceMac, nvr);
    document.add(QStringLiteral("Password"), password);
    // Members are numbered from 1, as in Type1 and Answer1. QuestionN appears only for
    // kOwnQuestionType.
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const QString number = QString::number(i + 1);
        const SecurityQuestion& question = questions[i];
        document.add(QStringLiteral("Type") + number, QString::number(question.type));
        if (question.type == kOwnQuestionType)
            document.add(QStringLiteral("Question") + number, question.question);
        document.add(QStringLiteral("Answer") + number, question.answer);
    }
    document.add(QStringLiteral("KeyID"), keyId);
    return toDatagram(document, kChallengeLimit);
}

ZvspDocument searchReply(const QString& id, const ZvIpcInfo& record)
{
    ZvspDocument document = reply(id, QStringLiteral("search"), false);
    document.add(QStringLiteral("MAC"), ZvMac::toColonLower(record.mac));
    addSearchMembers(document, record);
    return document;
}

ZvspDocument nvrSearchReply(const QString& id, const ZvNvrCtrl& nvr)
{
    ZvspDocument document = reply(id, QStringLiteral("search"), true);
    document.add(QStringLiteral("MAC"), nvr.mac());
    document.add(QStringLiteral("IPv4Address"), nvr.ipv4Address());
    document.add(QStringLiteral("HttpPort"), QString::number(nvr.httpPort()));
    document.add(QStringLiteral("IPv4SubnetMask"), nvr.subnetMask());
    document.add(QStringLiteral("IPv4Gateway"), nvr.gateway());
    document.add(QStringLiteral("DNSIp"), nvr.dns());
    document.add(QStringLiteral("Model"), nvr.model());
    document.add(QStringLiteral("Software"), nvr.software());
    document.add(QStringLiteral("OemModel"), nvr.oemModel());
    document.add(QStringLiteral("DeviceName"), nvr.deviceName());
    document.add(QStringLiteral("Runtime"), nvr.runtime());
    document.add(QStringLiteral("UpdateTime"), QString::number(nvr.updateTime()));
    document.add(QStringLiteral("ActiveStatus"), QString::number(nvr.activeStatus()));
    return document;
}

ZvspDocument modifyReply(const QString& id, const QString& deviceMac, const QString& resultText,
                         const ZvIpcInfo* record, bool nvr)
{
    ZvspDocument document = reply(id, QStringLiteral("modify"), nvr);
    document.add(QStringLiteral("MAC"), deviceMac);
    document.add(QStringLiteral("Result"), resultText);
    // Settings go along only on success, which matches the decoder, since it reads them only then.
    if (record != nullptr && resultText == QLatin1String("success"))
        addSearchMembers(document, *record);
    return document;
}

ZvspDocument challengeReply(const QString& id, const QString& types, const QString& deviceMac, int keyStatus,
                            const QString& keyId, const QString& challengeKey, const QString& ipv4Address,
                            bool nvr)
{
    ZvspDocument document = reply(id, types, nvr);
    document.add(QStringLiteral("MAC"), deviceMac);
    document.add(QStringLiteral("KeyStatu"), QString::number(keyStatus));
    document.add(QStringLiteral("KeyID"), keyId);
    document.add(QStringLiteral("ChallengeKey"), challengeKey);
    document.add(QStringLiteral("IPv4Address"), ipv4Address);
    return document;
}

ZvspDocument activationReply(const QString& id, const QString& types, const QString& deviceMac, int status,
                             const QString& ipv4Address, bool nvr)
{
    ZvspDocument document = reply(id, types, nvr);
    document.add(QStringLiteral("MAC"), deviceMac);
    document.add(QStringLiteral("Status"), QString::number(status));
    document.add(QStringLiteral("IPv4Address"), ipv4Address);
    return document;
}

QByteArray replyDatagram(const ZvspDocument& document)
{
    // The limit is one under the maximum, so the datagram (text plus two check bytes) is at most
    // kMaxDatagramSize, the largest size decodeDatagram accepts.
    return toDatagram(document, kMaxDatagramSize - 1);
}

} // namespace ZvspDocuments
