// Frames and documents checked against byte layouts written out by hand, plus the answer rules that
// devices rely on. Expected bytes are spelled out here, never produced by the code under test.
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspChecksum.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/codec/ZvspFrames.h"
#include "discovery/codec/ZvspSearchAnswer.h"
#include "discovery/records/ZvMac.h"

#include <QStringList>
#include <QUuid>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// kAdapter is the PC adapter that answers must address. kOtherAdapter differs only in its last
// byte and shows that answers meant for another adapter are refused.
const quint8 kAdapter[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
const quint8 kOtherAdapter[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x56};
const quint8 kDevice[6] = {0xaa, 0xbb, 0xcc, 0x00, 0x11, 0x22};
// A request id is kAdapter's twelve hex digits, a dash, then a GUID. Its mixed letter case is what
// requestId produces for the GUID used further down.
const QString kId = QStringLiteral("021122334455-01234567-89AB-cdef-0123-456789ABCDEF");

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray padded(QByteArray bytes, int size)
{
    // Appends NUL bytes until the array is size bytes long, matching the fixed frame lengths.
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// A device answer frame: destination, source, ethertype, stamp, command bytes, payload.
QByteArray answerFrame(const char* stampAndCommandHex, const QByteArray& payload)
{
    // The header is 6 + 6 + 2 + 6 = 20 bytes. stampAndCommandHex must therefore give six bytes, a
    // four-byte stamp and two command bytes, and the payload starts at offset 20.
    return hex("021122334455") + hex("aabbcc001122") + hex("0809") + hex(stampAndCommandHex) + payload;
}

QByteArray datagram(const QByteArray& document)
{
    // A datagram is the document followed by its two checksum bytes.
    return ZvspChecksum::append(document);
}

QByteArray declaration()
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
}

QStringList childNames(const QByteArray& datagramBytes)
{
    ZvspDocument document;
    // Parses size - 2 bytes so the trailing checksum is left out, and returns the child element
    // names in document order.
    EXPECT_TRUE(ZvspDocuments::parseXml(datagramBytes.constData(), datagramBytes.size() - 2, document));
    QStringList names;
    for (const auto& child : document.children)
        names << child.first;
    return names;
}

bool decodeDatagram(const QByteArray& bytes, ZvspAnswer& answer, const quint8* adapter = kAdapter)
{
    // Both wrappers default to kAdapter, the adapter that an answer's MAC or id must match.
    return ZvspAnswers::decodeDatagram(bytes.constData(), static_cast<std::size_t>(bytes.size()), adapter,
                                       answer);
}

bool decodeFrame(const QByteArray& bytes, ZvspAnswer& answer, const quint8* adapter = kAdapter)
{
    return ZvspAnswers::decodeFrame(bytes.constData(), static_cast<std::size_t>(bytes.size()), adapter,
                                    answer);
}

TEST(ZvspChecksumTest, KnownValues)
{
    EXPECT_EQ(ZvspChecksum::append("abc").right(2), hex("3b9d"));
    // One little-endian word 0x0201 complemented.
    EXPECT_EQ(ZvspChecksum::append(hex("0102")).right(2), hex("fefd"));
    // Carries wrap around: 0xFFFF + 0x0001 folds to 0x0001, complement 0xFFFE.
    EXPECT_EQ(ZvspChecksum::append(hex("ffff0100")).right(2), hex("feff"));
    // verify accepts the whole buffer with its checksum, while the first two bytes alone do not
    // check out.
    const QByteArray good = ZvspChecksum::append("abc");
    EXPECT_TRUE(ZvspChecksum::verify(good.constData(), good.size()));
    EXPECT_FALSE(ZvspChecksum::verify(good.constData(), 2));
}

TEST(ZvspFramesTest, SearchRequestBytes)
{
    // Broadcast destination, source adapter, ethertype, stamp and command 0000, padded with NULs
    // to 260 bytes.
    const QByteArray expected = padded(hex("ffffffffffff"
                                           "021122334455"
                                           "0809"
                                           "20120610"
                                           "0000"),
                                       260);
    EXPECT_EQ(ZvspFrames::searchRequest(kAdapter), expected);
}

TEST(ZvspFramesTest, ModifyRequestBytesAndCredentialRule)
{
    ZvIpcInfo target;
    std::memcpy(target.mac, kDevice, 6);
    ZvText::copy(target.ipv4Address, QByteArray("198.18.0.10"));
    target.httpPort = 8080;
    ZvText::copy(target.subnetMask, QByteArray("255.254.0.0"));
    ZvText::copy(target.gateway, QByteArray("198.18.0.1"));
    ZvText::copy(target.dns, QByteArray("198.18.0.2"));
    ZvText::copy(target.deviceName, QByteArray("Gate"));
    ZvText::copy(target.userName, QByteArray("admin"));
    ZvText::copy(target.password, QByteArray("pw"));

    // The same header with command 0002, then the target MAC and the semicolon-joined settings,
    // padded to 260.
    const QByteArray expected = padded(hex("ffffffffffff"
                                           "021122334455"
                                           "0809"
                                           "20120610"
                                           "0002"
                                           "aabbcc001122") +
                                           "198.18.0.10;8080;255.254.0.0;198.18.0.1;198.18.0.2;Gate;admin;pw",
                                       260);
    EXPECT_EQ(ZvspFrames::modifyRequest(kAdapter, target), expected);

    ZvIpcInfo noPassword = target;
    noPassword.password[0] = '\0';
    // A missing password or user name makes the builder return empty bytes instead of a frame.
    EXPECT_TRUE(ZvspFrames::modifyRequest(kAdapter, noPassword).isEmpty());
    ZvIpcInfo noUser = target;
    noUser.userName[0] = '\0';
    EXPECT_TRUE(ZvspFrames::modifyRequest(kAdapter, noUser).isEmpty());
    // A text longer than 232 characters would reach the device cut short.
    ZvIpcInfo tooLong = target;
    ZvText::copy(tooLong.deviceName, QByteArray(127, 'n'));
    ZvText::copy(tooLong.password, QByteArray(63, 'p'));
    // The settings text is 51 bytes up to the name, then 127 + 7 for ";admin;" + 63, which is 248
    // bytes in all.
    EXPECT_TRUE(ZvspFrames::modifyRequest(kAdapter, tooLong).isEmpty());
}

TEST(ZvspFramesTest, DocumentRequestsAreLongFrames)
{
    const QByteArray body =
        ZvspDocuments::activateRequest(kId, kDevice, QStringLiteral("p"), QStringLiteral("k"), false);
    const QByteArray frame = ZvspFrames::documentRequest(kAdapter, ZvspFrames::ActivateRequest, body);
    // Document requests are always 1024 bytes: 20 header bytes with command 0006, the body, and
    // zero fill.
    ASSERT_EQ(frame.size(), 1024);
    EXPECT_EQ(frame.left(20), hex("ffffffffffff021122334455080920120610"
                                  "0006"));
    EXPECT_EQ(frame.mid(20, body.size()), body);
    EXPECT_EQ(frame.mid(20 + body.size()), QByteArray(1004 - body.size(), '\0'));
    // 1004 bytes is the most a body can take, so 1005 gives an empty result.
    EXPECT_TRUE(
        ZvspFrames::documentRequest(kAdapter, ZvspFrames::ChallengeRequest, QByteArray(1005, 'x')).isEmpty());
}

TEST(ZvspFramesTest, HeaderChecks)
{
    struct Case
    {
        const char* name;
        QByteArray frame;
        bool accepted;
        int command;
    };
    const QByteArray payload("x");
    // Two stamps are accepted. The command is the sum of the two command bytes, so 01 + 02 gives
    // 3. A frame with nothing past the 20-byte header is refused.
    const Case cases[] = {
        {"stamp 0x10", answerFrame("201206100001", payload), true, 1},
        {"stamp 0x11", answerFrame("201206110001", payload), true, 1},
        {"command is the sum of both bytes", answerFrame("201206100102", payload), true, 3},
        {"firmware-transfer stamp", answerFrame("201603100001", payload), false, 0},
        {"other stamp", answerFrame("201206120001", payload), false, 0},
        {"20 bytes", answerFrame("201206100001", QByteArray()), false, 0},
    };
    for (const Case& c : cases) {
        ZvspFrames::Frame frame;
        EXPECT_EQ(ZvspFrames::parse(c.frame.constData(), c.frame.size(), frame), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(frame.command, c.command) << c.name;
            EXPECT_EQ(frame.payloadSize, 1u) << c.name;
        }
    }
}

TEST(ZvspSearchAnswerTest, LegacyFieldPositions)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        int activeStatus;
        int httpEnable;
        const char* serial;
    };
    // Thirteen fields, the last two empty. Index 13 is the active status, 15 the serial, 16 HTTP
    // enable, and 17 and 18 the HTTPS port and flag.
    const QByteArray thirteen = "198.18.0.10;80;255.254.0.0;198.18.0.1;8.8.8.8;M1;V1;H1;Cam;OEM;3600;;";
    // Active status and HTTP enable read 1 when absent or empty, and 0 only when the field says 0.
    const Case cases[] = {
        {"13 fields", thirteen, 1, 1, ""},
        {"14 fields", thirteen + ";0", 0, 1, ""},
        {"empty field 13", thirteen + ";", 1, 1, ""},
        {"16 fields with serial", thirteen + ";1;x;SN9", 1, 1, "SN9"},
        {"http disabled", thirteen + ";1;;SN9;0;443;1", 1, 0, "SN9"},
        {"http empty", thirteen + ";1;;SN9;;443;1", 1, 1, "SN9"},
    };
    for (const Case& c : cases) {
        ZvIpcInfo record;
        EXPECT_EQ(ZvspSearchAnswer::parse(c.text.constData(), c.text.size(), record),
                  ZvspSearchAnswer::Form::Legacy);
        EXPECT_STREQ(record.ipv4Address, "198.18.0.10") << c.name;
        EXPECT_EQ(record.httpPort, 80) << c.name;
        EXPECT_STREQ(record.dns, "8.8.8.8") << c.name;
        EXPECT_STREQ(record.deviceName, "Cam") << c.name;
        EXPECT_STREQ(record.oemModel, "OEM") << c.name;
        EXPECT_EQ(record.runtime, 3600) << c.name;
        EXPECT_EQ(record.activeStatus, c.activeStatus) << c.name;
        EXPECT_EQ(record.httpEnable, c.httpEnable) << c.name;
        EXPECT_STREQ(record.serialNumber, c.serial) << c.name;
        EXPECT_EQ(record.pwdStrengthType, -1) << c.name; // the list has no such field
    }
    ZvIpcInfo full;
    const QByteArray all = thirteen + ";1;;SN9;1;443;1";
    ZvspSearchAnswer::parse(all.constData(), all.size(), full);
    EXPECT_EQ(full.httpsPort, 443);
    EXPECT_EQ(full.httpsEnable, 1);
}

TEST(ZvspSearchAnswerTest, LegacyLimits)
{
    // Field 8 of 300 characters keeps 127; the 33rd field and beyond are not read; NUL ends the list.
    QByteArray text = "1.2.3.4;80;m;g;d;M;S;H;" + QByteArray(300, 'n');
    ZvIpcInfo record;
    ZvspSearchAnswer::parse(text.constData(), text.size(), record);
    EXPECT_EQ(ZvText::bytes(record.deviceName), QByteArray(127, 'n'));

    QByteArray many;
    // Forty fields numbered 0 to 39, so the active status reads 13, the value at index 13.
    for (int i = 0; i < 40; ++i)
        many += (i ? ";" : "") + QByteArray::number(i);
    ZvspSearchAnswer::parse(many.constData(), many.size(), record);
    EXPECT_EQ(record.activeStatus, 13);

    // The explicit length keeps the NUL inside the array. Parsing stops at it, so the mask and
    // every later field stay empty.
    const QByteArray withNul("1.2.3.4;80\0;9;9;9", 17);
    ZvspSearchAnswer::parse(withNul.constData(), withNul.size(), record);
    EXPECT_EQ(record.httpPort, 80);
    EXPECT_STREQ(record.subnetMask, "");
}

TEST(ZvspSearchAnswerTest, JsonForm)
{
    // In the JSON form, keys that are absent leave active status and password strength at -1, HTTP
    // enable at 0 and the serial empty. The legacy list instead reads a missing active status or
    // HTTP enable as 1.
    const QByteArray json = R"({"IPv4Address":"198.18.0.11","HttpPort":81,"IPv4SubnetMask":"255.254.0.0",)"
                            R"("IPv4Gateway":"198.18.0.1","DNSIp":"1.1.1.1","Model":"M2","Software":"S2",)"
                            R"("Hardware":"H2","DeviceName":"Door","OemModel":"O2","Runtime":12})";
    QByteArray frameText = json;
    frameText.append(30, '\0'); // frames are padded
    ZvIpcInfo record;
    ASSERT_EQ(ZvspSearchAnswer::parse(frameText.constData(), frameText.size(), record),
              ZvspSearchAnswer::Form::Json);
    EXPECT_STREQ(record.ipv4Address, "198.18.0.11");
    EXPECT_EQ(record.httpPort, 81);
    EXPECT_STREQ(record.deviceName, "Door");
    EXPECT_EQ(record.runtime, 12);
    EXPECT_EQ(record.activeStatus, -1);
    EXPECT_EQ(record.pwdStrengthType, -1);
    EXPECT_EQ(record.httpEnable, 0);
    EXPECT_STREQ(record.serialNumber, "");

    // Numbers far outside int range are clamped, so 1e300 becomes 2147483647. A quoted "1" still
    // reads as a number.
    const QByteArray huge = R"({"HttpPort":1e300,"Runtime":-1e300,"ActiveStatus":"1"})";
    ASSERT_EQ(ZvspSearchAnswer::parse(huge.constData(), huge.size(), record), ZvspSearchAnswer::Form::Json);
    EXPECT_EQ(record.httpPort, 2147483647);
    EXPECT_EQ(record.activeStatus, 1);
}

// Cut to the 1023 kept bytes a longer JSON answer no longer parses; read as a field list it would list a
// device whose address is the JSON text. It is dropped; a field list of that length is still read.
TEST(ZvspSearchAnswerTest, OversizedJsonIsDropped)
{
    const QByteArray prefix = R"({"IPv4Address":"198.18.0.11","Model":")";
    // Builds a JSON text of exactly size bytes: the prefix, the filler, then the two closing
    // characters.
    const auto json = [&](int size) -> QByteArray {
        return prefix + QByteArray(size - prefix.size() - 2, 'a') + R"("})";
    };
    struct Case
    {
        const char* name;
        QByteArray text;
        ZvspSearchAnswer::Form form;
    };
    const Case cases[] = {
        {"1023 bytes then padding", json(1023) + QByteArray(200, '\0'), ZvspSearchAnswer::Form::Json},
        {"1024 bytes", json(1024), ZvspSearchAnswer::Form::OversizedJson},
        {"1024 bytes after blanks", " \r\n" + json(1021) + QByteArray(10, '\0'),
         ZvspSearchAnswer::Form::OversizedJson},
        {"1400 bytes then padding", json(1400) + QByteArray(10, '\0'), ZvspSearchAnswer::Form::OversizedJson},
        {"long field list", "198.18.0.12;80;" + QByteArray(1100, 'x'), ZvspSearchAnswer::Form::Legacy},
    };
    for (const Case& c : cases) {
        ZvIpcInfo record;
        EXPECT_EQ(ZvspSearchAnswer::parse(c.text.constData(), c.text.size(), record), c.form) << c.name;
        if (c.form == ZvspSearchAnswer::Form::OversizedJson)
            EXPECT_STREQ(record.ipv4Address, "") << c.name;
        // The frame decoder drops every oversized JSON answer and accepts the rest, the long field
        // list included.
        ZvspAnswer answer;
        EXPECT_EQ(decodeFrame(answerFrame("201206100001", c.text), answer),
                  c.form != ZvspSearchAnswer::Form::OversizedJson)
            << c.name;
    }
}

TEST(ZvspAnswersTest, RawSearchAnswerTakesSourceMac)
{
    ZvspAnswer answer;
    // A search answer is not tied to any request. The device MAC is taken from the frame's source
    // and formatted uppercase with colons.
    ASSERT_TRUE(decodeFrame(answerFrame("201206100001", "1.2.3.4;80"), answer));
    EXPECT_EQ(answer.recipient, ZvspAnswer::Recipient::Camera);
    EXPECT_EQ(answer.event, ZvspEvent::RawSearch);
    EXPECT_EQ(answer.mac, QStringLiteral("AA:BB:CC:00:11:22"));
    EXPECT_TRUE(ZvMac::equal(answer.record.mac, kDevice));
    EXPECT_EQ(answer.record.result, 0);
    EXPECT_FALSE(answer.answersPendingRequest());
}

TEST(ZvspAnswersTest, RawModifyAnswer)
{
    struct Case
    {
        quint8 status;
        int result;
    };
    // In this modify list the serial is at index 14 and the Wi-Fi conflict flag at index 15. A
    // search answer keeps its serial at index 15.
    const QByteArray list = "1.2.3.4;80;m;g;d;M;S;H;N;O;5;;;1;SN77;1";
    // Status 1 maps to 0, 2 and 3 pass through unchanged, and 0 or 4 give -1.
    for (const Case& c : {Case{1, 0}, Case{2, 2}, Case{3, 3}, Case{4, -1}, Case{0, -1}}) {
        // Payload: the PC adapter's six bytes, one status byte, then the field list.
        const QByteArray payload = hex("021122334455") + char(c.status) + list;
        ZvspAnswer answer;
        ASSERT_TRUE(decodeFrame(answerFrame("201206100003", payload), answer)) << int(c.status);
        EXPECT_EQ(answer.event, ZvspEvent::RawModify);
        EXPECT_EQ(answer.result, c.result) << int(c.status);
        EXPECT_EQ(answer.record.result, c.result);
        EXPECT_STREQ(answer.record.serialNumber, "SN77");
        EXPECT_EQ(answer.record.wifiConflict, 1);
        EXPECT_TRUE(answer.answersPendingRequest());
    }
    ZvspAnswer answer;
    // The payload names kAdapter, so decoding against kOtherAdapter refuses it.
    EXPECT_FALSE(decodeFrame(answerFrame("201206100003", hex("021122334455") + char(1) + list), answer,
                             kOtherAdapter));
    // Truncated before the status byte.
    EXPECT_FALSE(decodeFrame(answerFrame("201206100003", hex("021122334455")), answer));
    // Only two bytes of the adapter address are present.
    EXPECT_FALSE(decodeFrame(answerFrame("201206100003", hex("0211")), answer));
    // Requests seen from another PC and unknown commands are not answers.
    EXPECT_FALSE(decodeFrame(answerFrame("201206100000", QByteArray(240, '\0')), answer));
    EXPECT_FALSE(decodeFrame(answerFrame("201206100009", "x"), answer));
}

TEST(ZvspDocumentsTest, RequestIdFormat)
{
    const QUuid guid(QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}"));
    // Passing the GUID gives a fixed id. Without it each call draws a new GUID, so two ids differ.
    EXPECT_EQ(ZvspDocuments::requestId(kAdapter, guid), kId);
    const QString fresh = ZvspDocuments::requestId(kAdapter);
    EXPECT_TRUE(fresh.startsWith(QStringLiteral("021122334455-")));
    // 12 MAC digits, the dash, and 36 GUID characters.
    EXPECT_EQ(fresh.size(), 12 + 1 + 36);
    EXPECT_NE(fresh, ZvspDocuments::requestId(kAdapter));
    EXPECT_TRUE(ZvspDocuments::idMatches(kId, kAdapter));
    // Matching ignores letter case but needs the full twelve-digit MAC prefix of this adapter.
    EXPECT_TRUE(ZvspDocuments::idMatches(kId.toUpper(), kAdapter));
    EXPECT_FALSE(ZvspDocuments::idMatches(kId, kOtherAdapter));
    EXPECT_FALSE(ZvspDocuments::idMatches(QStringLiteral("02112233445"), kAdapter));
}

TEST(ZvspDocumentsTest, SearchRequestBytes)
{
    const QByteArray camera =
        declaration() + "<Query><Id>" + kId.toUtf8() + "</Id><Types>search</Types></Query>";
    EXPECT_EQ(ZvspDocuments::searchRequest(kId, false), datagram(camera));
    const QByteArray nvr = declaration() + "<Query><Id>" + kId.toUtf8() +
                           "</Id><Types>search</Types><DeviceTypes>NVR</DeviceTypes></Query>";
    EXPECT_EQ(ZvspDocuments::searchRequest(kId, true), datagram(nvr));
    // A 200-character id makes the request too long, so the builder returns empty bytes.
    EXPECT_TRUE(ZvspDocuments::searchRequest(QString(200, QLatin1Char('a')), false).isEmpty());
}

TEST(ZvspDocumentsTest, RequestChildOrder)
{
    ZvNvrCtrl nvr;
    nvr.setMac(QStringLiteral("AA:BB:CC:00:11:22"));
    nvr.setIpv4Address(QStringLiteral("198.18.0.30"));
    const QByteArray modify =
        ZvspDocuments::nvrModifyRequest(kId, nvr, QStringLiteral("admin"), QStringLiteral("pw"));
    EXPECT_EQ(childNames(modify), QString("Id Types DeviceTypes MAC IPv4Address HttpPort IPv4SubnetMask "
                                          "IPv4Gateway DNSIp DeviceName UserName Password")
                                      .split(QLatin1Char(' ')));
    // The MAC is written lowercase, and an HTTP port that was never set is written as 80.
    EXPECT_TRUE(modify.contains("<MAC>aa:bb:cc:00:11:22</MAC>"));
    EXPECT_TRUE(modify.contains("<HttpPort>80</HttpPort>"));

    using Kind = ZvspDocuments::ChallengeKind;
    struct ChallengeCase
    {
        Kind kind;
        bool nvr;
        const char* types;
        const char* children;
    };
    // Only the NVR challenge has DeviceTypes, and there it comes before Types.
    for (const ChallengeCase& c :
         {ChallengeCase{Kind::Challenge, false, "challenge", "Id Types MAC PublicKey"},
          ChallengeCase{Kind::QaChallenge, false, "QAChallenge", "Id Types MAC PublicKey"},
          ChallengeCase{Kind::SetSqaChallenge, true, "SetSqaChallenge",
                        "Id DeviceTypes Types MAC PublicKey"}}) {
        const QByteArray bytes =
            ZvspDocuments::challengeRequest(kId, kDevice, QStringLiteral("KEY"), c.kind, c.nvr);
        EXPECT_EQ(childNames(bytes), QString::fromLatin1(c.children).split(QLatin1Char(' '))) << c.types;
        EXPECT_TRUE(bytes.contains(QByteArray("<Types>") + c.types + "</Types>")) << c.types;
    }

    EXPECT_EQ(childNames(ZvspDocuments::activateRequest(kId, kDevice, QStringLiteral("p"),
                                                        QStringLiteral("k"), true)),
              QString("Id DeviceTypes Types MAC Password KeyID").split(QLatin1Char(' ')));

    // Question 1 has no text, and question 3 has neither text nor answer. The expected children
    // show Question only where its text is non-empty, while every Type and Answer is written.
    const std::array<ZvspDocuments::SecurityQuestion, 3> questions = {
        {{1, QString(), QStringLiteral("a1")},
         {12, QStringLiteral("Own?"), QStringLiteral("a2")},
         {3, {}, {}}}};
    const QByteArray sqa = ZvspDocuments::setSqaRequest(kId, kDevice, QStringLiteral("p"), questions,
                                                        QStringLiteral("k"), false);
    EXPECT_EQ(childNames(sqa),
              QString("Id Types MAC Password Type1 Answer1 Type2 Question2 Answer2 Type3 Answer3 KeyID")
                  .split(QLatin1Char(' ')));
    EXPECT_TRUE(sqa.contains("<Types>SetSQA</Types>"));
}

TEST(ZvspDocumentsTest, RequestSizeLimits)
{
    // A challenge document must stay below 1000 bytes, a modify document below 1024.
    const int base = ZvspDocuments::challengeRequest(kId, kDevice, QString(), {}, false).size() - 2;
    const int room = 1000 - base;
    EXPECT_FALSE(ZvspDocuments::challengeRequest(kId, kDevice, QString(room - 1, QLatin1Char('k')), {}, false)
                     .isEmpty());
    EXPECT_TRUE(
        ZvspDocuments::challengeRequest(kId, kDevice, QString(room, QLatin1Char('k')), {}, false).isEmpty());
    ZvNvrCtrl nvr;
    nvr.setMac(QStringLiteral("aa:bb:cc:00:11:22"));
    // A 1000-character password pushes the NVR modify document past 1024 bytes, so it is refused.
    EXPECT_TRUE(
        ZvspDocuments::nvrModifyRequest(kId, nvr, QStringLiteral("u"), QString(1000, QLatin1Char('p')))
            .isEmpty());
    // Text is escaped, never able to add elements.
    const QByteArray escaped =
        ZvspDocuments::activateRequest(kId, kDevice, QStringLiteral("a<b>&c"), {}, false);
    EXPECT_TRUE(escaped.contains("<Password>a&lt;b&gt;&amp;c</Password>"));
}

QByteArray reply(const QByteArray& inner, const QString& id = kId)
{
    // A reply is the declaration, a Reply root with Id first, the given children, and the
    // checksum.
    return datagram(declaration() + "<Reply><Id>" + id.toUtf8() + "</Id>" + inner + "</Reply>");
}

TEST(ZvspAnswersTest, UdpSearchAnswerDefaults)
{
    ZvspAnswer answer;
    // A DeviceName of 200 characters is cut to 127 and an SN of 100 to 63. The MAC text keeps the
    // lowercase form it arrived in.
    ASSERT_TRUE(
        decodeDatagram(reply("<Types>search</Types><MAC>aa:bb:cc:00:11:22</MAC>"
                             "<IPv4Address>198.18.0.12</IPv4Address><HttpPort>80</HttpPort>"
                             "<DeviceName>" +
                             QByteArray(200, 'd') + "</DeviceName><SN>" + QByteArray(100, 's') + "</SN>"),
                       answer));
    EXPECT_EQ(answer.recipient, ZvspAnswer::Recipient::Camera);
    EXPECT_EQ(answer.event, ZvspEvent::UdpSearch);
    // With no ActiveStatus or HttpEnable element both default to 1, and password strength to -1.
    EXPECT_EQ(answer.record.activeStatus, 1);
    EXPECT_EQ(answer.record.httpEnable, 1);
    EXPECT_EQ(answer.record.pwdStrengthType, -1);
    EXPECT_EQ(answer.record.httpPort, 80);
    EXPECT_EQ(ZvText::bytes(answer.record.deviceName).size(), 127);
    EXPECT_EQ(ZvText::bytes(answer.record.serialNumber).size(), 63);
    EXPECT_TRUE(ZvMac::equal(answer.record.mac, kDevice));
    EXPECT_EQ(answer.mac, QStringLiteral("aa:bb:cc:00:11:22"));

    ASSERT_TRUE(
        decodeDatagram(reply("<Types>search</Types><ActiveStatus></ActiveStatus><HttpEnable>0</HttpEnable>"
                             "<PwdStrengthType>2</PwdStrengthType>"),
                       answer));
    // An empty ActiveStatus element still reads 1.
    EXPECT_EQ(answer.record.activeStatus, 1);
    EXPECT_EQ(answer.record.httpEnable, 0);
    EXPECT_EQ(answer.record.pwdStrengthType, 2);
}

TEST(ZvspAnswersTest, DroppedDatagrams)
{
    ZvspAnswer answer;
    const QByteArray good = reply("<Types>search</Types>");
    ASSERT_TRUE(decodeDatagram(good, answer));

    QByteArray badChecksum = good;
    // Flipping the lowest bit of the last checksum byte breaks the check.
    badChecksum[badChecksum.size() - 1] = static_cast<char>(badChecksum.at(badChecksum.size() - 1) ^ 1);
    const QByteArray otherRoot = datagram(declaration() + "<Query><Id>" + kId.toUtf8() + "</Id></Query>");
    const QByteArray truncatedXml = datagram(declaration() + "<Reply><Id>" + kId.toUtf8() + "</Id><Types>se");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const quint8* adapter;
    };
    // Each case breaks one thing: the checksum, the id's adapter, the id length, the root name,
    // XML completeness, the datagram length or the document size. Every one must be refused.
    const Case cases[] = {
        {"wrong checksum", badChecksum, kAdapter},
        {"foreign id", good, kOtherAdapter},
        {"id too short", reply("<Types>search</Types>", QStringLiteral("0211")), kAdapter},
        {"other root", otherRoot, kAdapter},
        {"truncated xml", truncatedXml, kAdapter},
        {"cut datagram", good.left(good.size() - 5), kAdapter},
        {"two bytes", good.right(2), kAdapter},
        {"oversized",
         datagram(declaration() + "<Reply><Id>" + kId.toUtf8() + "</Id><X>" + QByteArray(1000, 'x') +
                  "</X></Reply>"),
         kAdapter},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeDatagram(c.bytes, answer, c.adapter)) << c.name;
}

TEST(ZvspAnswersTest, UdpModifyAnswers)
{
    struct Case
    {
        const char* result;
        int expected;
        const char* resultText;
    };
    for (const Case& c :
         {Case{"success", 0, ""}, Case{"failed", -1, ""}, Case{"ip conflict", -1, "ip conflict"}}) {
        ZvspAnswer answer;
        ASSERT_TRUE(
            decodeDatagram(reply("<Types>modify</Types><MAC>aa:bb:cc:00:11:22</MAC><Result>" +
                                 QByteArray(c.result) + "</Result><IPv4Address>1.2.3.4</IPv4Address>"),
                           answer));
        EXPECT_EQ(answer.event, ZvspEvent::UdpModify) << c.result;
        EXPECT_EQ(answer.result, c.expected) << c.result;
        EXPECT_EQ(answer.record.result, c.expected) << c.result;
        EXPECT_EQ(answer.record.resultText, QString::fromLatin1(c.resultText)) << c.result;
        // The address is copied into the record only on success.
        EXPECT_STREQ(answer.record.ipv4Address, c.expected == 0 ? "1.2.3.4" : "") << c.result;
        EXPECT_TRUE(answer.answersPendingRequest());
    }
}

TEST(ZvspAnswersTest, ChallengeAndActivationFamily)
{
    struct Case
    {
        const char* inner;
        ZvspEvent event;
        int result;
    };
    const Case cases[] = {
        {"<Types>challenge</Types><KeyStatu>1</KeyStatu>", ZvspEvent::Challenge, 0},
        {"<Types>challenge</Types><KeyStatu>0</KeyStatu>", ZvspEvent::Challenge, -1},
        {"<Types>QAChallenge</Types><KeyStatu>x</KeyStatu>", ZvspEvent::QaChallenge, -1},
        {"<Types>SetSqaChallenge</Types><KeyStatu>2</KeyStatu>", ZvspEvent::SetSqaChallenge, 0},
        {"<Types>activate</Types><Status>1</Status>", ZvspEvent::Activate, 0},
        {"<Types>activate</Types><Status>0</Status>", ZvspEvent::Activate, -1},
        {"<Types>SetSQA</Types><Status>1</Status>", ZvspEvent::SetSqa, 0},
    };
    for (const Case& c : cases) {
        ZvspAnswer answer;
        ASSERT_TRUE(decodeDatagram(reply(QByteArray(c.inner) +
                                         "<MAC>aa:bb:cc:00:11:22</MAC><KeyID>K7</KeyID>"
                                         "<ChallengeKey>" +
                                         QByteArray(600, 'c') + "</ChallengeKey>"),
                                   answer))
            << c.inner;
        EXPECT_EQ(answer.event, c.event) << c.inner;
        EXPECT_EQ(answer.result, c.result) << c.inner;
        if (c.event != ZvspEvent::Activate && c.event != ZvspEvent::SetSqa) {
            EXPECT_EQ(answer.record.keyId, QStringLiteral("K7"));
            // A 600-character challenge key is cut to 511.
            EXPECT_EQ(ZvText::bytes(answer.record.challengeKey), QByteArray(511, 'c'));
        }
    }
    // The raw path carries the same document after the frame header.
    const QByteArray document =
        reply("<Types>challenge</Types><MAC>aa:bb:cc:00:11:22</MAC><KeyStatu>1</KeyStatu>");
    ZvspAnswer answer;
    ASSERT_TRUE(decodeFrame(answerFrame("201206100005", document), answer));
    EXPECT_EQ(answer.event, ZvspEvent::Challenge);
    EXPECT_FALSE(decodeFrame(answerFrame("201206100005", document), answer, kOtherAdapter));
}

TEST(ZvspAnswersTest, NvrAnswers)
{
    ZvspAnswer found;
    ASSERT_TRUE(
        decodeDatagram(reply("<Types>search</Types><DeviceTypes>NVR</DeviceTypes><MAC>aa:bb:cc:00:11:33</MAC>"
                             "<HttpPort>0</HttpPort><Runtime>99</Runtime><UpdateTime>7</UpdateTime>"),
                       found));
    EXPECT_EQ(found.recipient, ZvspAnswer::Recipient::NvrFound);
    // An HttpPort of 0 reads as 80, the runtime is kept as text, and a missing ActiveStatus reads
    // 1.
    EXPECT_EQ(found.nvr.httpPort(), 80);
    EXPECT_EQ(found.nvr.mac(), QStringLiteral("aa:bb:cc:00:11:33"));
    EXPECT_EQ(found.nvr.runtime(), QStringLiteral("99"));
    EXPECT_EQ(found.nvr.updateTime(), 7);
    EXPECT_EQ(found.nvr.activeStatus(), 1);
    EXPECT_FALSE(found.answersPendingRequest());

    // The MAC is the NVR's identity in the lists: an answer without a real one is refused.
    for (const char* mac :
         {"", "not a mac", "aa:bb:cc:00:11", "aa:bb:cc:00:11:3g", "aa:bb:cc:00:11:33:44", "aabbcc001133"}) {
        ZvspAnswer refused;
        EXPECT_FALSE(decodeDatagram(reply("<Types>search</Types><DeviceTypes>NVR</DeviceTypes><MAC>" +
                                          QByteArray(mac) + "</MAC><IPv4Address>198.18.0.31</IPv4Address>"),
                                    refused))
            << mac;
    }

    ZvspAnswer modify;
    ASSERT_TRUE(decodeDatagram(
        reply("<Types>modify</Types><DeviceTypes>NVR</DeviceTypes><Result>failed</Result>"), modify));
    EXPECT_EQ(modify.recipient, ZvspAnswer::Recipient::NvrModify);
    // A "failed" NVR modify result gives 32, while another text such as "busy" gives 0.
    EXPECT_EQ(modify.result, 32);
    ASSERT_TRUE(decodeDatagram(
        reply("<Types>modify</Types><DeviceTypes>NVR</DeviceTypes><Result>busy</Result>"), modify));
    EXPECT_EQ(modify.result, 0);

    ZvspAnswer result;
    ASSERT_TRUE(
        decodeDatagram(reply("<Types>QAChallenge</Types><DeviceTypes>NVR</DeviceTypes><KeyStatu>1</KeyStatu>"
                             "<KeyID>K</KeyID>"),
                       result));
    // An NVR challenge answer is routed to NvrResult with nvrKind set to the challenge type.
    EXPECT_EQ(result.recipient, ZvspAnswer::Recipient::NvrResult);
    EXPECT_EQ(result.nvrKind, ZvspNvrKind::QaChallenge);
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.record.keyId, QStringLiteral("K"));
}

// What the device side builds must read back as the same record through the PC-side decoders.
TEST(ZvspDeviceSideTest, AnswersRoundTrip)
{
    ZvIpcInfo device;
    std::memcpy(device.mac, kDevice, 6);
    ZvText::copy(device.ipv4Address, QByteArray("198.18.0.40"));
    // The name has a non-ASCII character and angle brackets, so the round trips cover both
    // encoding and escaping.
    ZvText::copy(device.deviceName, QStringLiteral("Hall \u00e9 <1>"));
    ZvText::copy(device.serialNumber, QByteArray("SN40"));
    device.httpPort = 80;
    device.httpEnable = 1;
    device.httpsPort = 443;
    device.activeStatus = 0;
    device.pwdStrengthType = 2;
    device.runtime = 50;

    for (const QByteArray& text :
         {ZvspSearchAnswer::buildJson(device),
          ZvspSearchAnswer::buildLegacy(device, ZvspSearchAnswer::ListContext::Search)}) {
        ZvspAnswer answer;
        ASSERT_TRUE(
            decodeFrame(ZvspFrames::build(kAdapter, kDevice, ZvspFrames::SearchAnswer, text), answer));
        EXPECT_STREQ(answer.record.ipv4Address, "198.18.0.40");
        EXPECT_EQ(ZvText::read(answer.record.deviceName), ZvText::read(device.deviceName));
        EXPECT_EQ(answer.record.activeStatus, 0);
        EXPECT_EQ(answer.record.runtime, 50);
    }

    ZvspAnswer modify;
    // Status 1 decodes to result 0. The list built for the modify context puts the serial where
    // the modify decoder reads it.
    ASSERT_TRUE(decodeFrame(ZvspFrames::modifyAnswer(
                                kDevice, kAdapter, 1,
                                ZvspSearchAnswer::buildLegacy(device, ZvspSearchAnswer::ListContext::Modify)),
                            modify));
    EXPECT_EQ(modify.result, 0);
    EXPECT_STREQ(modify.record.serialNumber, "SN40");

    ZvspAnswer udp;
    ASSERT_TRUE(decodeDatagram(ZvspDocuments::replyDatagram(ZvspDocuments::searchReply(kId, device)), udp));
    EXPECT_EQ(udp.event, ZvspEvent::UdpSearch);
    EXPECT_EQ(ZvText::read(udp.record.deviceName), ZvText::read(device.deviceName));
    EXPECT_EQ(udp.record.httpsPort, 443);
    EXPECT_EQ(udp.record.pwdStrengthType, 2);
    EXPECT_STREQ(udp.record.serialNumber, "SN40");

    ZvspDocument withoutStatus = ZvspDocuments::searchReply(kId, device);
    // Removing ActiveStatus shows the UDP decoder falling back to 1.
    withoutStatus.remove(QStringLiteral("ActiveStatus"));
    ASSERT_TRUE(decodeDatagram(ZvspDocuments::replyDatagram(withoutStatus), udp));
    EXPECT_EQ(udp.record.activeStatus, 1);

    ZvIpcInfo target = device;
    ZvText::copy(target.userName, QByteArray("admin"));
    // The password holds ';', the list separator, yet reads back whole through parseModifyRequest.
    ZvText::copy(target.password, QByteArray("a;b"));
    const QByteArray request = ZvspFrames::modifyRequest(kAdapter, target);
    ZvspFrames::Frame frame;
    ASSERT_TRUE(ZvspFrames::parse(request.constData(), request.size(), frame));
    ZvspFrames::ModifyRequestFields fields;
    ASSERT_TRUE(ZvspFrames::parseModifyRequest(frame, fields));
    EXPECT_TRUE(ZvMac::equal(fields.targetMac, kDevice));
    EXPECT_EQ(fields.password, QStringLiteral("a;b"));
    EXPECT_EQ(fields.httpPort, 80);
}

} // namespace
