#pragma once

#include "discovery/records/ZvIpcInfo.h"
#include "discovery/records/ZvNvrCtrl.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVector>
#include <array>
#include <cstddef>

// A ZVSP XML document: one root element with flat, ordered children that each carry a text.
struct ZvspDocument
{
    QString root;
    QVector<QPair<QString, QString>> children;

    void add(const QString& name, const QString& text) { children.append({name, text}); }
    void remove(const QString& name);
    bool contains(QLatin1String name) const;
    // Text of the first child of that name; empty when there is none.
    QString value(QLatin1String name) const;
};

// Building and reading the UDP companion protocol: UTF-8 XML documents followed by their checksum.
namespace ZvspDocuments {

constexpr int kSearchLimit = 256;     // a search request document stays below this many bytes
constexpr int kModifyLimit = 1024;    // likewise a network modification request
constexpr int kChallengeLimit = 1000; // likewise challenge, activation and security-question requests
constexpr int kMaxDatagramSize = 1024;
constexpr std::size_t kMinDatagramSize = 3;

extern const char kDeclaration[];

enum class ChallengeKind
{
    Challenge = 0,
    QaChallenge = 1,
    SetSqaChallenge = 2
};

struct SecurityQuestion
{
    int type = 0;
    QString question; // sent only for type 12 (the user's own question)
    QString answer;
};
constexpr int kOwnQuestionType = 12;

// Declaration, then the document with escaped texts.
QByteArray serialise(const ZvspDocument& document);
// Document plus checksum; empty when the document reaches limit bytes.
QByteArray toDatagram(const ZvspDocument& document, int limit);
// Reads a well-formed document with one root element; false on any XML error.
bool parseXml(const char* data, std::size_t size, ZvspDocument& document);

// Request ids: the adapter's MAC as twelve lower-case hex digits, '-', a GUID.
QString requestId(const quint8* adapterMac);
QString requestId(const quint8* adapterMac, const QUuid& guid);
// True when the id starts with twelve hex digits that spell the adapter's MAC.
bool idMatches(const QString& id, const quint8* adapterMac);

// PC-side requests as finished datagrams (document and checksum); empty when over their limit.
QByteArray searchRequest(const QString& id, bool nvr);
QByteArray nvrModifyRequest(const QString& id, const ZvNvrCtrl& nvr, const QString& userName,
                            const QString& password);
QByteArray challengeRequest(const QString& id, const quint8* deviceMac, const QString& publicKey,
                            ChallengeKind kind, bool nvr);
QByteArray activateRequest(const QString& id, const quint8* deviceMac, const QString& password,
                           const QString& keyId, bool nvr);
QByteArray setSqaRequest(const QString& id, const quint8* deviceMac, const QString& password,
                         const std::array<SecurityQuestion, 3>& questions, const QString& keyId, bool nvr);
QString challengeTypes(ChallengeKind kind);

// Device side: answer documents (root `Reply`) that the simulator may adjust before sending them
// with replyDatagram.
ZvspDocument searchReply(const QString& id, const ZvIpcInfo& record);
ZvspDocument nvrSearchReply(const QString& id, const ZvNvrCtrl& nvr);
// resultText "success" adds the device's search members (from record, when given).
ZvspDocument modifyReply(const QString& id, const QString& deviceMac, const QString& resultText,
                         const ZvIpcInfo* record, bool nvr);
ZvspDocument challengeReply(const QString& id, const QString& types, const QString& deviceMac, int keyStatus,
                            const QString& keyId, const QString& challengeKey, const QString& ipv4Address,
                            bool nvr);
ZvspDocument activationReply(const QString& id, const QString& types, const QString& deviceMac, int status,
                             const QString& ipv4Address, bool nvr);
QByteArray replyDatagram(const ZvspDocument& document);

} // namespace ZvspDocuments
