/*
 * Simulates a fleet of discovery devices over two inputs, raw frames (onFrame) and checksummed UDP
 * datagrams (onDatagram). Both are reduced to a Query document and dispatched to search, modify,
 * challenge or activate handlers, which append outputs per device. Modify and activate change the
 * fleet's SimDevice records, and every handled request is logged per device for stateJson. A
 * challenge stores its key under a random key ID, and a later activate with that ID opens the
 * protected password with it. Each device's faults (silence, drop rate, delay, checksum, adapter)
 * decide whether and how an answer is emitted.
 */
#include "ZvspResponder.h"

#include "discovery/codec/ActivationCrypto.h"
#include "discovery/codec/ZvspChecksum.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/codec/ZvspSearchAnswer.h"
#include "discovery/records/ZvMac.h"
#include "ipc/PasswordPolicy.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cstring>

namespace {

// The device's challenge key: random letters and digits.
QByteArray randomKeyText(int length)
{
    // sizeof counts the terminating NUL, so subtracting 1 keeps the index within the 62
    // characters.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(length, '\0');
    for (char& c : text)
        c = alphabet[QRandomGenerator::global()->bounded(static_cast<int>(sizeof alphabet - 1))];
    return text;
}

// Caps the stored challenges; once reached, the whole map is cleared.
constexpr int kMaxChallenges = 4096;
const char kFixedOtherAdapter[] = "02deadbeef00";

// Uses the ZvMac::kSize MAC bytes as the hash key for m_byMac.
QByteArray macKey(const quint8* mac)
{
    return QByteArray(reinterpret_cast<const char*>(mac), ZvMac::kSize);
}

// Copies the device's identity, network and HTTP fields into the wire record that search and
// modify answers are built from.
ZvIpcInfo recordOf(const SimDevice& device)
{
    ZvIpcInfo record;
    std::memcpy(record.mac, device.mac, sizeof record.mac);
    ZvText::copy(record.userName, device.user);
    ZvText::copy(record.deviceName, device.name);
    record.activeStatus = device.active ? 1 : 0;
    ZvText::copy(record.ipv4Address, device.ip);
    record.httpEnable = device.httpEnable ? 1 : 0;
    record.httpPort = device.httpPort;
    record.httpsEnable = device.httpsEnable ? 1 : 0;
    record.httpsPort = device.httpsPort;
    ZvText::copy(record.subnetMask, device.mask);
    ZvText::copy(record.gateway, device.gateway);
    ZvText::copy(record.dns, device.dns);
    ZvText::copy(record.model, device.model);
    ZvText::copy(record.software, device.firmware);
    ZvText::copy(record.hardware, device.hardware);
    ZvText::copy(record.oemModel, device.oemModel);
    ZvText::copy(record.serialNumber, device.serial);
    record.runtime = device.uptime;
    record.pwdStrengthType = device.pwdStrengthType;
    return record;
}

// True when address lies in the subnet "a.b.c.d/n" (an empty subnet holds nothing).
bool inSubnet(const QString& address, const QString& subnet)
{
    return !subnet.isEmpty() && QHostAddress(address).isInSubnet(QHostAddress::parseSubnet(subnet));
}

// The datagram inside a raw command 4 or 6: the document up to its closing root tag and the two check
// bytes after it; the rest of the frame is padding.
QByteArray embeddedDatagram(const char* payload, std::size_t size)
{
    // Returns empty when the closing tag is missing or fewer than two bytes follow it. For
    // example, a tag ending at byte 100 of a 200-byte payload gives the first 102 bytes.
    const QByteArray bytes(payload, static_cast<int>(size));
    static const QByteArray end = QByteArrayLiteral("</Query>");
    const int at = bytes.indexOf(end);
    if (at < 0 || at + end.size() + 2 > bytes.size())
        return {};
    return bytes.left(at + end.size() + 2);
}

QString viaText(const quint8* rawFrom)
{
    // Labels the log's "via" field: a non-null raw source means the request came as a raw frame.
    return rawFrom ? QStringLiteral("raw") : QStringLiteral("udp");
}

} // namespace

// Logs and restart counters are sized to the fleet so they share its indices. A duplicate MAC maps
// to the later device, since insert overwrites the earlier entry.
ZvspResponder::ZvspResponder(SimFleet fleet, QByteArray aesIv)
    : m_fleet(std::move(fleet)), m_aesIv(std::move(aesIv)), m_logs(m_fleet.devices.size()),
      m_restarts(m_fleet.devices.size())
{
    for (int i = 0; i < m_fleet.devices.size(); ++i)
        m_byMac.insert(macKey(m_fleet.devices[i].mac), i);
}

int ZvspResponder::deviceIndex(const quint8* mac) const
{
    // Returns -1 when no device has the MAC.
    return m_byMac.value(macKey(mac), -1);
}

void ZvspResponder::beginRestart(int device)
{
    // Restarts nest: each begin adds one, and the device stays silent until every begin is matched
    // by an end.
    if (device >= 0 && device < m_restarts.size())
        ++m_restarts[device];
}

void ZvspResponder::endRestart(int device, const QString& firmware)
{
    if (device < 0 || device >= m_restarts.size())
        return;
    // The counter never drops below 0, and the firmware is set even if another restart is still
    // pending.
    m_restarts[device] = qMax(0, m_restarts[device] - 1);
    m_fleet.devices[device].firmware = firmware;
}

bool ZvspResponder::answers(int device)
{
    const SimFaults& faults = m_fleet.devices[device].faults;
    // A silent or restarting device never answers, though callers still count and log the request.
    if (faults.silent || m_restarts[device] > 0)
        return false;
    // Otherwise a reply is dropped with probability dropRate. For example, 0.25 drops about one
    // reply in four, and 0 or less never drops.
    return faults.dropRate <= 0.0 || QRandomGenerator::global()->generateDouble() >= faults.dropRate;
}

void ZvspResponder::emitOutput(int device, Output::Channel channel, QByteArray bytes,
                               QVector<Output>& out) const
{
    // Every output carries the device's configured delay.
    out.append(Output{channel, std::move(bytes), m_fleet.devices[device].faults.delayMs});
}

QString ZvspResponder::answerId(int device, const QString& id) const
{
    if (!m_fleet.devices[device].faults.wrongAdapter)
        return id;
    // With wrongAdapter, the first 12 characters of the request id are replaced by fixed text and
    // the rest is kept.
    return QLatin1String(kFixedOtherAdapter) + id.mid(12);
}

QByteArray ZvspResponder::datagram(int device, const ZvspDocument& document) const
{
    QByteArray bytes = ZvspDocuments::replyDatagram(document);
    // XORs the last byte with 0x5a, which corrupts one of the two check bytes at the datagram's
    // end.
    if (m_fleet.devices[device].faults.badChecksum && bytes.size() >= 2)
        bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 0x5a);
    return bytes;
}

QByteArray ZvspResponder::rawSearchAnswer(int device, const quint8* requester) const
{
    const SimDevice& sim = m_fleet.devices[device];
    const ZvIpcInfo record = recordOf(sim);
    QByteArray text;
    // The device's answer form picks the JSON builder or the legacy one; Legacy13 and Legacy14
    // pass 13 or 14 as an extra argument.
    switch (sim.answerForm) {
    case SimDevice::AnswerForm::Json:
        text = ZvspSearchAnswer::buildJson(record);
        break;
    case SimDevice::AnswerForm::Legacy:
        text = ZvspSearchAnswer::buildLegacy(record, ZvspSearchAnswer::ListContext::Search);
        break;
    case SimDevice::AnswerForm::Legacy13:
        text = ZvspSearchAnswer::buildLegacy(record, ZvspSearchAnswer::ListContext::Search, 13);
        break;
    case SimDevice::AnswerForm::Legacy14:
        text = ZvspSearchAnswer::buildLegacy(record, ZvspSearchAnswer::ListContext::Search, 14);
        break;
    }
    // The answer frame is addressed from the device's MAC to the requester's.
    return ZvspFrames::build(requester, sim.mac, ZvspFrames::SearchAnswer, text);
}

QByteArray ZvspResponder::udpSearchAnswer(int device, const QString& id) const
{
    const SimDevice& sim = m_fleet.devices[device];
    const QString replyId = answerId(device, id);
    // NVRs answer with the NVR form of the search reply, and all other devices with the IPC
    // record.
    if (sim.type == SimDevice::Type::Nvr)
        return datagram(device, ZvspDocuments::nvrSearchReply(replyId, sim.asNvr()));
    return datagram(device, ZvspDocuments::searchReply(replyId, recordOf(sim)));
}

void ZvspResponder::onFrame(const char* data, std::size_t size, QVector<Output>& out)
{
    ZvspFrames::Frame frame;
    // Frames that do not parse are ignored.
    if (!ZvspFrames::parse(data, size, frame))
        return;
    switch (frame.command) {
    case ZvspFrames::SearchRequest:
        // Only IPC devices take raw searches. Each IPC's rawSearches count goes up even when its
        // reply is dropped.
        for (int i = 0; i < m_fleet.devices.size(); ++i) {
            if (m_fleet.devices[i].type != SimDevice::Type::Ipc)
                continue;
            ++m_logs[i].rawSearches;
            if (answers(i))
                emitOutput(i, Output::Channel::Raw, rawSearchAnswer(i, frame.sourceMac), out);
        }
        break;
    case ZvspFrames::ModifyRequest:
        onRawModify(data, size, out);
        break;
    case ZvspFrames::ChallengeRequest:
    case ZvspFrames::ActivateRequest: {
        // Challenge and activate frames carry a UDP-style datagram. Its checksum is verified over
        // all the bytes, and the XML is parsed without the last two check bytes. The reply then
        // goes back as a raw frame to the sender's MAC.
        const QByteArray bytes = embeddedDatagram(frame.payload, frame.payloadSize);
        ZvspDocument document;
        if (ZvspChecksum::verify(bytes.constData(), static_cast<std::size_t>(bytes.size())) &&
            ZvspDocuments::parseXml(bytes.constData(), static_cast<std::size_t>(bytes.size() - 2), document))
            onRequestDocument(document, frame.sourceMac, out);
        break;
    }
    default:
        break;
    }
}

void ZvspResponder::onDatagram(const char* data, std::size_t size, QVector<Output>& out)
{
    ZvspDocument document;
    // The size is checked before size - 2 is used for the XML length.
    if (size < ZvspDocuments::kMinDatagramSize || !ZvspChecksum::verify(data, size) ||
        !ZvspDocuments::parseXml(data, size - 2, document))
        return;
    // A null raw source marks the request as UDP, so replies go out as datagrams.
    onRequestDocument(document, nullptr, out);
}

void ZvspResponder::onRequestDocument(const ZvspDocument& document, const quint8* rawFrom,
                                      QVector<Output>& out)
{
    // Only documents whose root is Query are handled.
    if (document.root != QLatin1String("Query"))
        return;
    const QString types = document.value(QLatin1String("Types"));
    // DeviceTypes NVR addresses only NVRs; without it, only non-NVR devices respond to the search.
    const bool nvr = document.value(QLatin1String("DeviceTypes")) == QLatin1String("NVR");
    if (types == QLatin1String("search")) {
        const QString id = document.value(QLatin1String("Id"));
        for (int i = 0; i < m_fleet.devices.size(); ++i) {
            if ((m_fleet.devices[i].type == SimDevice::Type::Nvr) != nvr)
                continue;
            ++m_logs[i].udpSearches;
            // A rawSearchOnly device counts the UDP search but never answers it.
            if (!m_fleet.devices[i].faults.rawSearchOnly && answers(i))
                emitOutput(i, Output::Channel::Udp, udpSearchAnswer(i, id), out);
        }
        return;
    }
    quint8 mac[6] = {};
    // Every request other than a search must name a fleet device by its colon-form MAC, or it is
    // ignored.
    if (!ZvMac::fromColonText(document.value(QLatin1String("MAC")), mac))
        return;
    const int device = deviceIndex(mac);
    if (device < 0)
        return;
    if (types == QLatin1String("modify"))
        onNvrModify(device, document, out);
    else if (types == QLatin1String("challenge") || types == QLatin1String("QAChallenge") ||
             types == QLatin1String("SetSqaChallenge"))
        onChallenge(device, document, rawFrom, out);
    else if (types == QLatin1String("activate") || types == QLatin1String("SetSQA"))
        onActivate(device, document, rawFrom, out);
}

void ZvspResponder::onRawModify(const char* data, std::size_t size, QVector<Output>& out)
{
    ZvspFrames::Frame frame;
    ZvspFrames::ModifyRequestFields fields;
    if (!ZvspFrames::parse(data, size, frame) || !ZvspFrames::parseModifyRequest(frame, fields))
        return;
    const int device = deviceIndex(fields.targetMac);
    // Raw modify frames apply only to IPC devices.
    if (device < 0 || m_fleet.devices[device].type != SimDevice::Type::Ipc)
        return;
    SimDevice& sim = m_fleet.devices[device];
    // The device must be active and both user name and password must match, otherwise status is 0.
    const bool allowed = sim.active && fields.userName == sim.user && fields.password == sim.password;
    // An allowed request takes the configured modifyStatus, and only 1 changes the device.
    int status = allowed ? sim.faults.modifyStatus : 0;
    // Status 4 is a refusal like any other; the flag in the answer tells why.
    const bool wifiConflict = status == 1 && inSubnet(fields.ipv4Address, sim.faults.wifiNetwork);
    // The Wi-Fi check runs first, so it wins over the second-port check. An address inside
    // wifiNetwork gives 4 with the flag set, one inside secondPortNetwork gives 2, and one in
    // neither stays 1.
    if (wifiConflict)
        status = 4;
    else if (status == 1 && inSubnet(fields.ipv4Address, sim.faults.secondPortNetwork))
        status = 2;
    if (status == 1) {
        sim.ip = fields.ipv4Address;
        sim.httpPort = fields.httpPort;
        sim.mask = fields.subnetMask;
        sim.gateway = fields.gateway;
        sim.dns = fields.dns;
        sim.name = fields.deviceName;
    }
    // Every raw modify is logged, refused or not, before the drop check.
    m_logs[device].requests.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("modify")},
                                               {QStringLiteral("via"), QStringLiteral("raw")},
                                               {QStringLiteral("from"), ZvMac::toColonLower(frame.sourceMac)},
                                               {QStringLiteral("ip"), fields.ipv4Address},
                                               {QStringLiteral("httpPort"), fields.httpPort},
                                               {QStringLiteral("mask"), fields.subnetMask},
                                               {QStringLiteral("gateway"), fields.gateway},
                                               {QStringLiteral("dns"), fields.dns},
                                               {QStringLiteral("name"), fields.deviceName},
                                               {QStringLiteral("user"), fields.userName},
                                               {QStringLiteral("status"), status}});
    if (!answers(device))
        return;
    quint8 requester[6];
    std::memcpy(requester, frame.sourceMac, sizeof requester);
    if (sim.faults.wrongAdapter)
        requester[5] ^= 0xff;
    ZvIpcInfo answered = recordOf(sim);
    // The legacy record carries the Wi-Fi conflict flag that explains a status of 4.
    answered.wifiConflict = wifiConflict ? 1 : 0;
    const QByteArray legacy = ZvspSearchAnswer::buildLegacy(answered, ZvspSearchAnswer::ListContext::Modify);
    emitOutput(device, Output::Channel::Raw,
               ZvspFrames::modifyAnswer(sim.mac, requester, static_cast<quint8>(status), legacy), out);
}

void ZvspResponder::onNvrModify(int device, const ZvspDocument& document, QVector<Output>& out)
{
    SimDevice& sim = m_fleet.devices[device];
    if (sim.type != SimDevice::Type::Nvr)
        return;
    // UDP modifies need an active device and matching credentials; the result text is "success" or
    // "failed".
    const bool allowed = sim.active && document.value(QLatin1String("UserName")) == sim.user &&
                         document.value(QLatin1String("Password")) == sim.password;
    if (allowed) {
        sim.ip = document.value(QLatin1String("IPv4Address"));
        // A missing or non-numeric HttpPort becomes 0.
        sim.httpPort = document.value(QLatin1String("HttpPort")).toInt();
        sim.mask = document.value(QLatin1String("IPv4SubnetMask"));
        sim.gateway = document.value(QLatin1String("IPv4Gateway"));
        sim.dns = document.value(QLatin1String("DNSIp"));
        sim.name = document.value(QLatin1String("DeviceName"));
    }
    const QString result = allowed ? QStringLiteral("success") : QStringLiteral("failed");
    m_logs[device].requests.append(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("modify")},
                    {QStringLiteral("via"), QStringLiteral("udp")},
                    {QStringLiteral("ip"), document.value(QLatin1String("IPv4Address"))},
                    {QStringLiteral("result"), result}});
    if (!answers(device))
        return;
    const ZvIpcInfo record = recordOf(sim);
    const QString id = answerId(device, document.value(QLatin1String("Id")));
    emitOutput(device, Output::Channel::Udp,
               datagram(device, ZvspDocuments::modifyReply(id, sim.macText(), result, &record, true)), out);
}

void ZvspResponder::onChallenge(int device, const ZvspDocument& document, const quint8* rawFrom,
                                QVector<Output>& out)
{
    const SimDevice& sim = m_fleet.devices[device];
    const QString types = document.value(QLatin1String("Types"));
    // Every challenge gets a fresh 16-character key.
    const QByteArray key = randomKeyText(16);
    // refuseUdpChallenge affects only UDP challenges; raw ones are still accepted.
    const bool refused = !rawFrom && sim.faults.refuseUdpChallenge;
    // The key is encrypted with the requester's public key. An empty result, from refusal or from
    // failed encryption, means the key was not accepted and nothing is stored.
    const QByteArray encrypted =
        refused
            ? QByteArray()
            : ActivationCrypto::encryptChallenge(document.value(QLatin1String("PublicKey")).toUtf8(), key);
    // A random key ID from 1 to 2^30 - 1. A repeated ID overwrites the earlier challenge.
    const QString keyId = QString::number(QRandomGenerator::global()->bounded(1, 1 << 30));
    if (!encrypted.isEmpty()) {
        // When the map is full it is emptied, so activations using older key IDs can no longer
        // open their passwords.
        if (m_challenges.size() >= kMaxChallenges)
            m_challenges.clear();
        m_challenges.insert(keyId, Challenge{device, key});
    }
    m_logs[device].requests.append(QJsonObject{{QStringLiteral("type"), types},
                                               {QStringLiteral("via"), viaText(rawFrom)},
                                               {QStringLiteral("keyAccepted"), !encrypted.isEmpty()}});
    if (!answers(device))
        return;
    const QString id = answerId(device, document.value(QLatin1String("Id")));
    const ZvspDocument reply = ZvspDocuments::challengeReply(
        id, types, sim.macText(), encrypted.isEmpty() ? 0 : 1, keyId, QString::fromLatin1(encrypted), sim.ip,
        sim.type == SimDevice::Type::Nvr);
    sendDocument(device, reply, rawFrom, ZvspFrames::ChallengeAnswer, out);
}

QByteArray ZvspResponder::openProtected(const QString& base64, const QByteArray& key) const
{
    // A failed unprotect becomes an empty array, which the callers treat as no password.
    return ActivationCrypto::unprotect(key, base64.toLatin1(), m_aesIv).value_or(QByteArray());
}

void ZvspResponder::onActivate(int device, const ZvspDocument& document, const quint8* rawFrom,
                               QVector<Output>& out)
{
    SimDevice& sim = m_fleet.devices[device];
    const QString types = document.value(QLatin1String("Types"));
    // The password is opened only when the stored challenge belongs to this same device; otherwise
    // it stays empty.
    const Challenge challenge = m_challenges.value(document.value(QLatin1String("KeyID")));
    const QByteArray password = challenge.device == device
                                    ? openProtected(document.value(QLatin1String("Password")), challenge.key)
                                    : QByteArray();
    int status = 0;
    // Activation succeeds only for an inactive device with a non-empty password that meets its
    // policy level. The device then becomes active and keeps that password.
    if (types == QLatin1String("activate")) {
        // Like a real camera, a password below the device's policy level is refused.
        const bool meetsPolicy =
            PasswordPolicy::checkPassword(QString::fromUtf8(password),
                                          PasswordPolicy::levelOfStrengthType(sim.pwdStrengthType), sim.user)
                .ok();
        if (!password.isEmpty() && !sim.active && meetsPolicy) {
            sim.active = true;
            sim.password = QString::fromUtf8(password);
            status = 1;
        }
    } else if (!password.isEmpty() && sim.active && QString::fromUtf8(password) == sim.password) {
        for (int i = 0; i < 3; ++i) {
            const QByteArray n = QByteArray::number(i + 1);
            const QByteArray answerKey = "Answer" + n;
            const QByteArray typeKey = "Type" + n;
            const QByteArray questionKey = "Question" + n;
            const QString answer = document.value(QLatin1String(answerKey));
            const QByteArray opened = openProtected(answer, challenge.key);
            sim.questions[i].type = document.value(QLatin1String(typeKey)).toInt();
            sim.questions[i].question = document.value(QLatin1String(questionKey));
            // Each answer is opened with the challenge key; if that fails, the text is kept as
            // received.
            sim.questions[i].answer = opened.isEmpty() ? answer : QString::fromUtf8(opened);
        }
        status = 1;
    }
    // The request is logged with its status whether or not a reply follows.
    m_logs[device].requests.append(QJsonObject{{QStringLiteral("type"), types},
                                               {QStringLiteral("via"), viaText(rawFrom)},
                                               {QStringLiteral("status"), status}});
    if (!answers(device))
        return;
    const QString id = answerId(device, document.value(QLatin1String("Id")));
    const ZvspDocument reply = ZvspDocuments::activationReply(id, types, sim.macText(), status, sim.ip,
                                                              sim.type == SimDevice::Type::Nvr);
    sendDocument(device, reply, rawFrom, ZvspFrames::ActivateAnswer, out);
}

void ZvspResponder::sendDocument(int device, const ZvspDocument& document, const quint8* rawFrom,
                                 int rawCommand, QVector<Output>& out)
{
    // Faults are applied to the datagram first. A raw request gets it wrapped in a frame of
    // rawCommand addressed back to the requester.
    const QByteArray bytes = datagram(device, document);
    if (!rawFrom) {
        emitOutput(device, Output::Channel::Udp, bytes, out);
        return;
    }
    emitOutput(device, Output::Channel::Raw,
               ZvspFrames::build(rawFrom, m_fleet.devices[device].mac, rawCommand, bytes), out);
}

QByteArray ZvspResponder::stateJson() const
{
    QJsonArray devices;
    for (int i = 0; i < m_fleet.devices.size(); ++i) {
        // Each device's JSON is extended with its search counters and request log.
        QJsonObject device = SimFleetFile::toJson(m_fleet.devices[i]);
        device.insert(QStringLiteral("received"),
                      QJsonObject{{QStringLiteral("rawSearches"), m_logs[i].rawSearches},
                                  {QStringLiteral("udpSearches"), m_logs[i].udpSearches},
                                  {QStringLiteral("requests"), m_logs[i].requests}});
        devices.append(device);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Compact);
}

void ZvspResponder::applyNetwork(int device, const SimDevice& moved)
{
    // Out-of-range indices are ignored. Unlike a modify, this needs no credentials and writes no
    // log entry.
    if (device < 0 || device >= m_fleet.devices.size())
        return;
    SimDevice& sim = m_fleet.devices[device];
    sim.ip = moved.ip;
    sim.httpPort = moved.httpPort;
    sim.mask = moved.mask;
    sim.gateway = moved.gateway;
    sim.dns = moved.dns;
    sim.name = moved.name;
}
