/*
 * Turns a captured raw frame or a UDP datagram into one ZvspAnswer. decodeFrame checks the frame's
 * command, stamps the source MAC and hands off by command: search answers go to the search parser,
 * and modify answers are checked against the adapter's MAC and read as a status byte plus a list.
 * Every other accepted command carries a datagram for decodeDatagram, which checks size, checksum,
 * root element and request Id. dispatchDocument then picks the recipient and fills the record from
 * the document's members. The answer passed in is written field by field, so fields a path does
 * not touch keep what they held.
 */
#include "discovery/codec/ZvspAnswers.h"

#include "discovery/codec/ZvspChecksum.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/codec/ZvspSearchAnswer.h"
#include "discovery/records/ZvMac.h"

#include <QDebug>
#include <algorithm>
#include <cstring>

bool ZvspAnswer::answersPendingRequest() const
{
    // Camera answers close a pending request unless they are one of the two search kinds. NVR
    // modify and challenge-family answers close one too, and an NVR search answer does not.
    switch (recipient) {
    case Recipient::Camera:
        return event != ZvspEvent::RawSearch && event != ZvspEvent::UdpSearch;
    case Recipient::NvrModify:
    case Recipient::NvrResult:
        return true;
    case Recipient::NvrFound:
        break;
    }
    return false;
}

namespace ZvspAnswers {
namespace {

int number(const ZvspDocument& document, QLatin1String name)
{
    return ZvText::decimal(document.value(name).toUtf8());
}

// A flag or status where a missing or empty member counts as set.
int numberOrOne(const ZvspDocument& document, QLatin1String name)
{
    const QString text = document.value(name);
    return text.isEmpty() ? 1 : ZvText::decimal(text.toUtf8());
}

template <std::size_t N>
void copyText(char (&destination)[N], const ZvspDocument& document, QLatin1String name)
{
    ZvText::copy(destination, document.value(name));
}

void readSearchMembers(const ZvspDocument& document, ZvIpcInfo& record)
{
    // Each text member of the shared table copies itself from the document member with its key. A
    // key added to the table is therefore read here and written by addSearchMembers alike.
    for (const ZvspSearchAnswer::TextMember& member : ZvspSearchAnswer::kSearchTextMembers)
        member.copy(record, document.value(QLatin1String(member.key)));
    copyText(record.serialNumber, document, QLatin1String("SN"));
    record.activeStatus = numberOrOne(document, QLatin1String("ActiveStatus"));
    record.httpPort = number(document, QLatin1String("HttpPort"));
    // HttpEnable counts as on when it is absent. Both enable flags are reduced to 0 or 1, so "2"
    // reads as 1.
    record.httpEnable = numberOrOne(document, QLatin1String("HttpEnable")) != 0 ? 1 : 0;
    record.httpsEnable = number(document, QLatin1String("HttpsEnable")) != 0 ? 1 : 0;
    record.httpsPort = number(document, QLatin1String("HttpsPort"));
    record.runtime = number(document, QLatin1String("Runtime"));
    // -1 marks a device that sends no PwdStrengthType at all, as distinct from one that sends a
    // value.
    record.pwdStrengthType = document.contains(QLatin1String("PwdStrengthType"))
                                 ? number(document, QLatin1String("PwdStrengthType"))
                                 : -1;
}

ZvNvrCtrl nvrFromSearchAnswer(const ZvspDocument& document)
{
    ZvNvrCtrl nvr;
    nvr.setMac(document.value(QLatin1String("MAC")));
    nvr.setIpv4Address(document.value(QLatin1String("IPv4Address")));
    nvr.setHttpPort(number(document, QLatin1String("HttpPort")));
    nvr.setSubnetMask(document.value(QLatin1String("IPv4SubnetMask")));
    nvr.setGateway(document.value(QLatin1String("IPv4Gateway")));
    nvr.setDns(document.value(QLatin1String("DNSIp")));
    nvr.setModel(document.value(QLatin1String("Model")));
    nvr.setSoftware(document.value(QLatin1String("Software")));
    nvr.setOemModel(document.value(QLatin1String("OemModel")));
    nvr.setDeviceName(document.value(QLatin1String("DeviceName")));
    nvr.setRuntime(document.value(QLatin1String("Runtime")));
    nvr.setUpdateTime(number(document, QLatin1String("UpdateTime")));
    nvr.setActiveStatus(numberOrOne(document, QLatin1String("ActiveStatus")));
    return nvr;
}

struct FamilyKind
{
    QLatin1String types;
    ZvspEvent event;
    ZvspNvrKind nvrKind;
    bool challenge;
};

// The Types texts of the challenge family, matched exactly. The flag picks which members
// readFamily reads.
const FamilyKind kFamily[] = {
    {QLatin1String("challenge"), ZvspEvent::Challenge, ZvspNvrKind::Challenge, true},
    {QLatin1String("SetSqaChallenge"), ZvspEvent::SetSqaChallenge, ZvspNvrKind::SetSqaChallenge, true},
    {QLatin1String("QAChallenge"), ZvspEvent::QaChallenge, ZvspNvrKind::QaChallenge, true},
    {QLatin1String("activate"), ZvspEvent::Activate, ZvspNvrKind::Activate, false},
    {QLatin1String("SetSQA"), ZvspEvent::SetSqa, ZvspNvrKind::SetSqa, false},
};

void readFamily(const FamilyKind& kind, const ZvspDocument& document, ZvspAnswer& answer)
{
    ZvspSearchRecord& record = answer.record;
    if (kind.challenge) {
        // KeyStatu is the member name as challengeReply writes it. A nonzero status gives result
        // 0, and zero gives -1.
        const int keyStatus = number(document, QLatin1String("KeyStatu"));
        record.activeStatus = keyStatus;
        record.keyId = document.value(QLatin1String("KeyID"));
        ZvText::copy(record.challengeKey, document.value(QLatin1String("ChallengeKey")));
        answer.result = keyStatus != 0 ? 0 : -1;
    } else {
        record.activeStatus = number(document, QLatin1String("Status"));
        answer.result = record.activeStatus != 0 ? 0 : -1;
    }
    copyText(record.ipv4Address, document, QLatin1String("IPv4Address"));
    record.result = answer.result;
    // A camera record keeps the event's wire code as requestKind, so a camera SetSqaChallenge
    // answer sets both event and requestKind to 9. A recorder answer carries only nvrKind.
    if (answer.recipient == ZvspAnswer::Recipient::Camera) {
        answer.event = kind.event;
        record.requestKind = static_cast<qint32>(kind.event);
    } else {
        answer.nvrKind = kind.nvrKind;
    }
}

bool dispatchDocument(const ZvspDocument& document, ZvspAnswer& answer)
{
    const QString types = document.value(QLatin1String("Types"));
    const bool nvr = document.value(QLatin1String("DeviceTypes")) == QLatin1String("NVR");
    // A raw answer already carries the frame's source address; the document's own MAC wins when present.
    const QString mac = document.value(QLatin1String("MAC"));
    // An empty MAC leaves in place whatever answer.mac and the record's MAC already held, such as
    // a raw frame's source address.
    if (!mac.isEmpty()) {
        answer.mac = mac;
        ZvMac::fromColonText(mac, answer.record.mac);
    }

    // Family answers are tried first, then modify. Any other Types text falls through to a search
    // answer.
    for (const FamilyKind& kind : kFamily) {
        if (types == kind.types) {
            answer.recipient = nvr ? ZvspAnswer::Recipient::NvrResult : ZvspAnswer::Recipient::Camera;
            readFamily(kind, document, answer);
            return true;
        }
    }
    if (types == QLatin1String("modify")) {
        const QString result = document.value(QLatin1String("Result"));
        if (nvr) {
            answer.recipient = ZvspAnswer::Recipient::NvrModify;
            // For a recorder, any Result other than "failed" counts as success, code 0.
            answer.result = result == QLatin1String("failed") ? ZvspAnswer::kNvrModifyFailedCode : 0;
            return true;
        }
        answer.recipient = ZvspAnswer::Recipient::Camera;
        answer.event = ZvspEvent::UdpModify;
        answer.record.requestKind = ZvIpcInfo::UdpModify;
        // Only a successful camera modify carries the new settings. Any text other than "failed"
        // is kept as resultText, so Result "busy" yields Failed with resultText "busy".
        if (result == QLatin1String("success")) {
            readSearchMembers(document, answer.record);
            answer.result = ZvIpcInfo::Success;
        } else {
            answer.result = ZvIpcInfo::Failed;
            if (result != QLatin1String("failed"))
                answer.record.resultText = result;
        }
        answer.record.result = answer.result;
        return true;
    }
    if (nvr) {
        // The MAC is the NVR's identity in every list: without one the answer names no device.
        quint8 nvrMac[ZvMac::kSize];
        if (!ZvMac::fromColonText(mac, nvrMac))
            return false;
        answer.recipient = ZvspAnswer::Recipient::NvrFound;
        answer.nvr = nvrFromSearchAnswer(document);
        return true;
    }
    // What remains is a camera's UDP search answer, which is always reported as success.
    answer.recipient = ZvspAnswer::Recipient::Camera;
    answer.event = ZvspEvent::UdpSearch;
    readSearchMembers(document, answer.record);
    answer.result = answer.record.result = ZvIpcInfo::Success;
    return true;
}

bool decodeSearchFrame(const ZvspFrames::Frame& frame, ZvspAnswer& answer)
{
    // Only the oversized JSON form refuses the frame. Every other form the parser reports is
    // accepted as a raw search answer.
    if (ZvspSearchAnswer::parse(frame.payload, frame.payloadSize, answer.record) ==
        ZvspSearchAnswer::Form::OversizedJson)
        return false;
    answer.event = ZvspEvent::RawSearch;
    answer.result = answer.record.result = ZvIpcInfo::Success;
    return true;
}

bool decodeModifyFrame(const ZvspFrames::Frame& frame, const quint8* adapterMac, ZvspAnswer& answer)
{
    // The payload must hold the adapter MAC and a status byte; the list after them may be empty.
    if (frame.payloadSize < ZvMac::kSize + 1)
        return false;
    // Raw modify answers name the adapter they reply to, so an answer meant for another adapter is
    // dropped.
    if (!ZvMac::equal(reinterpret_cast<const quint8*>(frame.payload), adapterMac))
        return false;
    const quint8 status = static_cast<quint8>(frame.payload[ZvMac::kSize]);
    const char* list = frame.payload + ZvMac::kSize + 1;
    // The list is capped at kKeptAnswerTextSize bytes, and any longer tail is ignored.
    const std::size_t listSize = std::min(frame.payloadSize - ZvMac::kSize - 1,
                                          static_cast<std::size_t>(ZvspFrames::kKeptAnswerTextSize));
    ZvspSearchAnswer::parseLegacy(list, listSize, ZvspSearchAnswer::ListContext::Modify, answer.record);
    // Status 1, 2 and 3 each map to their own result, and every other value reads as Failed.
    switch (status) {
    case 1:
        answer.result = ZvIpcInfo::Success;
        break;
    case 2:
        answer.result = ZvIpcInfo::PortsOnOneSubnet;
        break;
    case 3:
        answer.result = ZvIpcInfo::DeviceNameInvalid;
        break;
    default:
        answer.result = ZvIpcInfo::Failed;
    }
    answer.record.result = answer.result;
    answer.record.requestKind = ZvIpcInfo::RawModify;
    answer.event = ZvspEvent::RawModify;
    return true;
}

} // namespace

bool decodeDatagram(const char* data, std::size_t size, const quint8* adapterMac, ZvspAnswer& answer)
{
    // Sizes outside the document bounds are refused before the checksum is read, and verify itself
    // needs at least three bytes.
    if (data == nullptr || size < ZvspDocuments::kMinDatagramSize ||
        size > static_cast<std::size_t>(ZvspDocuments::kMaxDatagramSize))
        return false;
    if (!ZvspChecksum::verify(data, size)) {
        qDebug().noquote() << QString::asprintf("%s %s checkSum error,recv checkSum:%d, recvSize:%d\n",
                                                "decodeDatagram", qPrintable(ZvMac::toDisplay(adapterMac)),
                                                ZvspChecksum::stored(data, size), static_cast<int>(size));
        return false;
    }
    ZvspDocument document;
    // The last two bytes are the check value, so they are kept out of the XML.
    if (!ZvspDocuments::parseXml(data, size - 2, document) || document.root != QLatin1String("Reply"))
        return false;
    // The Id begins with the adapter's MAC in hex, so a reply to a request sent from another
    // adapter is dropped.
    if (!ZvspDocuments::idMatches(document.value(QLatin1String("Id")), adapterMac))
        return false;
    return dispatchDocument(document, answer);
}

bool decodeFrame(const char* data, std::size_t size, const quint8* adapterMac, ZvspAnswer& answer)
{
    ZvspFrames::Frame frame;
    if (!ZvspFrames::parse(data, size, frame))
        return false;
    // Only odd commands from SearchAnswer to ActivateAnswer are read. Even codes in that range,
    // and anything outside it, are refused.
    if (frame.command < ZvspFrames::SearchAnswer || frame.command > ZvspFrames::ActivateAnswer ||
        frame.command % 2 == 0)
        return false;
    // The source MAC is filled in first, so a datagram's own MAC member can replace it later in
    // dispatchDocument.
    std::memcpy(answer.record.mac, frame.sourceMac, ZvMac::kSize);
    answer.mac = ZvMac::toDisplay(frame.sourceMac);
    answer.recipient = ZvspAnswer::Recipient::Camera;
    switch (frame.command) {
    case ZvspFrames::SearchAnswer:
        return decodeSearchFrame(frame, answer);
    case ZvspFrames::ModifyAnswer:
        return decodeModifyFrame(frame, adapterMac, answer);
    default: // challenge and activation answers carry a datagram
        return decodeDatagram(frame.payload, frame.payloadSize, adapterMac, answer);
    }
}

} // namespace ZvspAnswers
