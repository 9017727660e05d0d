// Answers and requests checked against bytes written out by hand from the protocol's tables. Every
// member of an answer carries a value of its own, so a member read into the wrong field, or not read at
// all, shows; every request is compared byte for byte, check value included (computed outside the
// program).
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/records/ZvMac.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The adapter's own MAC, passed to every decode as the local address and to requestId;
// answerHeader addresses each answer frame to these same six bytes.
const quint8 kAdapter[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
// Device MAC named in the challenge, activate and SetSQA requests; answerHeader writes the same
// bytes as the sender, and the JSON and legacy-list answers, which carry no MAC of their own, must
// copy them into record.mac.
const quint8 kDevice[6] = {0xaa, 0xbb, 0xcc, 0x00, 0x11, 0x22};
// Expected requestId output for kAdapter and the fixed QUuid in the request test: the bytes 02 11
// 22 33 44 55 become the twelve digits 021122334455, then a dash and the UUID. The letter case is
// pinned group by group (89AB and 456789ABCDEF upper, cdef lower) although the QUuid is given all
// in lower case. The same id appears verbatim in both reply documents.
const QString kId = QStringLiteral("021122334455-01234567-89AB-cdef-0123-456789ABCDEF");
// XML declaration ending in CRLF, placed before each reply document so the datagram decoder sees a
// full prologue.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Every field of a camera record, as the answer must fill it.
struct Expected
{
    // The tests fill these members with brace lists in member order, so this order must match
    // every initializer below; inserting a member shifts each later value onto the wrong field.
    // mac holds the six raw bytes expected in record.mac.
    QByteArray mac;
    // Text members are compared with EXPECT_STREQ as C strings, so "" requires the record's field
    // to read as empty.
    const char* deviceName;
    int activeStatus;
    const char* ipv4Address;
    int httpEnable;
    int httpPort;
    int httpsEnable;
    int httpsPort;
    const char* subnetMask;
    const char* gateway;
    const char* dns;
    const char* model;
    const char* software;
    const char* hardware;
    const char* oemModel;
    const char* serialNumber;
    int runtime;
    // 0 for every search answer here, and ZvIpcInfo::RawModify for the modify answer.
    int requestKind;
    int wifiConflict;
    // -1 in both legacy-list cases, whose lists have no position for it, and 2 where the JSON or
    // XML form supplies it.
    int pwdStrengthType;
    int result;
};

// Checks every member of ZvIpcInfo, including userName, password, reserved and rawPath, which no
// answer here may set, so they must stay empty or zero. It uses EXPECT rather than ASSERT, so one
// run lists every wrong field.
void expectEveryField(const ZvIpcInfo& record, const Expected& e)
{
    // record.mac is compared as exactly six raw bytes, not as text.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record.mac), 6), e.mac);
    EXPECT_STREQ(record.userName, "");
    EXPECT_STREQ(record.password, "");
    EXPECT_EQ(record.reserved, 0);
    EXPECT_STREQ(record.deviceName, e.deviceName);
    EXPECT_EQ(record.activeStatus, e.activeStatus);
    EXPECT_STREQ(record.ipv4Address, e.ipv4Address);
    EXPECT_EQ(record.httpEnable, e.httpEnable);
    EXPECT_EQ(record.httpPort, e.httpPort);
    EXPECT_EQ(record.httpsEnable, e.httpsEnable);
    EXPECT_EQ(record.httpsPort, e.httpsPort);
    EXPECT_STREQ(record.subnetMask, e.subnetMask);
    EXPECT_STREQ(record.gateway, e.gateway);
    EXPECT_STREQ(record.dns, e.dns);
    EXPECT_STREQ(record.model, e.model);
    EXPECT_STREQ(record.software, e.software);
    EXPECT_STREQ(record.hardware, e.hardware);
    EXPECT_STREQ(record.oemModel, e.oemModel);
    EXPECT_STREQ(record.serialNumber, e.serialNumber);
    EXPECT_EQ(record.runtime, e.runtime);
    EXPECT_EQ(record.requestKind, e.requestKind);
    EXPECT_EQ(record.rawPath, 0);
    EXPECT_EQ(record.wifiConflict, e.wifiConflict);
    EXPECT_EQ(record.pwdStrengthType, e.pwdStrengthType);
    EXPECT_EQ(record.result, e.result);
}

// Hands the bytes and their length to ZvspAnswers::decodeFrame with kAdapter as the local MAC;
// QByteArray::size() is never negative, so the cast cannot wrap.
bool decodeFrame(const QByteArray& bytes, ZvspAnswer& answer)
{
    return ZvspAnswers::decodeFrame(bytes.constData(), static_cast<std::size_t>(bytes.size()), kAdapter,
                                    answer);
}

// Same wrapper for ZvspAnswers::decodeDatagram, which the XML replies below go through.
bool decodeDatagram(const QByteArray& bytes, ZvspAnswer& answer)
{
    return ZvspAnswers::decodeDatagram(bytes.constData(), static_cast<std::size_t>(bytes.size()), kAdapter,
                                       answer);
}

// Header of a device's answer frame: to the adapter, from aa:bb:cc:00:11:22, stamp, command.
QByteArray answerHeader(const char* command)
{
    // Builds 18 fixed bytes: kAdapter's six bytes as destination, kDevice's six as sender, then
    // six further fixed bytes. The command's hex comes last: "0001" yields RawSearch and "0003"
    // yields RawModify in the tests below.
    return QByteArray::fromHex("021122334455"
                               "aabbcc001122"
                               "0809"
                               "20120610") +
           QByteArray::fromHex(command);
}

// JSON search answer behind command 0001. Each member carries a distinct value, and the record's
// mac must come from the frame's sender bytes because the JSON has no MAC member.
TEST(ZvspGoldenAnswers, JsonSearchAnswer)
{
    const QByteArray text =
        R"({"IPv4Address":"198.18.3.21","HttpPort":8081,"IPv4SubnetMask":"255.255.252.0",)"
        R"("IPv4Gateway":"198.18.0.254","DNSIp":"198.18.0.53","Model":"KX-IPC-3342",)"
        R"("Software":"V5.2.7 build 250301","Hardware":"HW2.1","DeviceName":"Loading dock",)"
        R"("OemModel":"OEM-77","Runtime":86399,"ActiveStatus":0,"PwdStrengthType":2})";
    ZvspAnswer answer;
    // The 64 zero bytes after the text pad the frame; decodeFrame must stop at the end of the text
    // and still return true.
    ASSERT_TRUE(decodeFrame(answerHeader("0001") + text + QByteArray(64, '\0'), answer));
    EXPECT_EQ(answer.event, ZvspEvent::RawSearch);
    // This form carries no serial number, no HTTP/HTTPS flags and no HTTPS port.
    expectEveryField(answer.record, {QByteArray::fromHex("aabbcc001122"),
                                     "Loading dock",
                                     0,
                                     "198.18.3.21",
                                     0,
                                     8081,
                                     0,
                                     0,
                                     "255.255.252.0",
                                     "198.18.0.254",
                                     "198.18.0.53",
                                     "KX-IPC-3342",
                                     "V5.2.7 build 250301",
                                     "HW2.1",
                                     "OEM-77",
                                     "",
                                     86399,
                                     0,
                                     0,
                                     2,
                                     0});
}

TEST(ZvspGoldenAnswers, LegacyListWithEveryPosition)
{
    // Positions 0 to 18; 11 and 12 are not used; 14 and 15 change meaning with the answer.
    const QByteArray list = "198.18.4.22;8082;255.255.254.0;198.18.4.1;198.18.4.53;KX-IPC-2231;V5.1.9;HW1.3;"
                            "Lobby;OEM-12;4321;u11;u12;0;KXM0014;KXS0015;0;8443;1";
    ZvspAnswer search;
    // Eight zero bytes end the search list. The modify frame below has none, so the decoder must
    // also take the last position when the list runs to the end of the frame.
    ASSERT_TRUE(decodeFrame(answerHeader("0001") + list + QByteArray(8, '\0'), search));
    EXPECT_EQ(search.event, ZvspEvent::RawSearch);
    // Traced by position for the search form: 13 gives activeStatus 0, and 15 gives serial KXS0015
    // while 14 (KXM0014) lands nowhere. 16 gives httpEnable 0, 17 gives httpsPort 8443 and 18
    // gives httpsEnable 1. pwdStrengthType stays -1.
    expectEveryField(search.record, {QByteArray::fromHex("aabbcc001122"),
                                     "Lobby",
                                     0,
                                     "198.18.4.22",
                                     0,
                                     8082,
                                     1,
                                     8443,
                                     "255.255.254.0",
                                     "198.18.4.1",
                                     "198.18.4.53",
                                     "KX-IPC-2231",
                                     "V5.1.9",
                                     "HW1.3",
                                     "OEM-12",
                                     "KXS0015",
                                     4321,
                                     0,
                                     0,
                                     -1,
                                     0});

    // In a modify answer position 14 is the serial number and 15 the Wi-Fi conflict flag.
    const QByteArray modifyList = "198.18.4.22;8082;255.255.254.0;198.18.4.1;198.18.4.53;KX-IPC-2231;V5.1.9;"
                                  "HW1.3;Lobby;OEM-12;4321;u11;u12;1;KXM0014;7;1;8443;0";
    ZvspAnswer modify;
    // Six MAC bytes, here kAdapter's, and one byte 0x01 sit between the command and the list. The
    // record's mac still has to come from the header's sender bytes, not from these six.
    ASSERT_TRUE(decodeFrame(answerHeader("0003") + QByteArray::fromHex("021122334455") + '\x01' + modifyList,
                            modify));
    EXPECT_EQ(modify.event, ZvspEvent::RawModify);
    // In the modify form, 13 gives activeStatus 1, 14 the serial KXM0014, 16 httpEnable 1, 17
    // httpsPort 8443 and 18 httpsEnable 0. Position 15 holds 7, yet wifiConflict must read 1, so
    // the flag is not copied as a raw number. requestKind is marked RawModify.
    expectEveryField(modify.record, {QByteArray::fromHex("aabbcc001122"),
                                     "Lobby",
                                     1,
                                     "198.18.4.22",
                                     1,
                                     8082,
                                     0,
                                     8443,
                                     "255.255.254.0",
                                     "198.18.4.1",
                                     "198.18.4.53",
                                     "KX-IPC-2231",
                                     "V5.1.9",
                                     "HW1.3",
                                     "OEM-12",
                                     "KXM0014",
                                     4321,
                                     ZvIpcInfo::RawModify,
                                     1,
                                     -1,
                                     0});
}

// XML search reply with no DeviceTypes element. It must be routed to the camera record, with mac
// taken from the document's MAC element (ending 11:44) rather than from the frame or kDevice.
TEST(ZvspGoldenAnswers, UdpSearchReply)
{
    const QByteArray document =
        QByteArray(kDeclaration) +
        "<Reply><Id>021122334455-01234567-89AB-cdef-0123-456789ABCDEF</Id><Types>search</Types>"
        "<MAC>aa:bb:cc:00:11:44</MAC><ActiveStatus>0</ActiveStatus><IPv4Address>198.18.5.23</IPv4Address>"
        "<HttpPort>8083</HttpPort><HttpEnable>0</HttpEnable><HttpsEnable>1</HttpsEnable>"
        "<HttpsPort>8444</HttpsPort><IPv4SubnetMask>255.255.255.128</IPv4SubnetMask>"
        "<IPv4Gateway>198.18.5.1</IPv4Gateway><DNSIp>198.18.5.53</DNSIp><Model>KX-IPC-5510</Model>"
        "<Software>V6.0.1 build 250612</Software><Hardware>HW3.0</Hardware><DeviceName>Car park</DeviceName>"
        "<OemModel>OEM-55</OemModel><Runtime>777</Runtime><SN>KXC0005</SN><PwdStrengthType>2</"
        "PwdStrengthType>"
        "</Reply>";
    ZvspAnswer answer;
    // Two bytes follow the closing tag; decodeDatagram must accept them and still read the whole
    // document.
    ASSERT_TRUE(decodeDatagram(document + QByteArray::fromHex("6fa1"), answer));
    EXPECT_EQ(answer.recipient, ZvspAnswer::Recipient::Camera);
    EXPECT_EQ(answer.event, ZvspEvent::UdpSearch);
    // answer.mac keeps the text exactly as written, lower case with colons, while record.mac holds
    // the six parsed bytes.
    EXPECT_EQ(answer.mac, QStringLiteral("aa:bb:cc:00:11:44"));
    expectEveryField(answer.record, {QByteArray::fromHex("aabbcc001144"),
                                     "Car park",
                                     0,
                                     "198.18.5.23",
                                     0,
                                     8083,
                                     1,
                                     8444,
                                     "255.255.255.128",
                                     "198.18.5.1",
                                     "198.18.5.53",
                                     "KX-IPC-5510",
                                     "V6.0.1 build 250612",
                                     "HW3.0",
                                     "OEM-55",
                                     "KXC0005",
                                     777,
                                     0,
                                     0,
                                     2,
                                     0});
}

// A DeviceTypes element of NVR must route the reply to answer.nvr instead of the camera record,
// with every listed element landing in its own accessor.
TEST(ZvspGoldenAnswers, NvrSearchReply)
{
    const QByteArray document =
        QByteArray(kDeclaration) +
        "<Reply><Id>021122334455-01234567-89AB-cdef-0123-456789ABCDEF</Id><Types>search</Types>"
        "<DeviceTypes>NVR</DeviceTypes><MAC>aa:bb:cc:00:11:66</MAC><IPv4Address>198.18.6.24</IPv4Address>"
        "<HttpPort>8084</HttpPort><IPv4SubnetMask>255.255.0.0</IPv4SubnetMask>"
        "<IPv4Gateway>198.18.6.1</IPv4Gateway><DNSIp>198.18.6.53</DNSIp><Model>KX-NVR-0816</Model>"
        "<Software>V4.4.0</Software><OemModel>OEM-66</OemModel><DeviceName>Server room</DeviceName>"
        "<Runtime>5555</Runtime><UpdateTime>42</UpdateTime><ActiveStatus>0</ActiveStatus></Reply>";
    ZvspAnswer answer;
    ASSERT_TRUE(decodeDatagram(document + QByteArray::fromHex("d27d"), answer));
    // ASSERT rather than EXPECT: if the reply were routed elsewhere, the checks below would only
    // compare default values and report noise.
    ASSERT_EQ(answer.recipient, ZvspAnswer::Recipient::NvrFound);
    const ZvNvrCtrl& nvr = answer.nvr;
    EXPECT_EQ(nvr.mac(), QStringLiteral("aa:bb:cc:00:11:66"));
    EXPECT_EQ(nvr.ipv4Address(), QStringLiteral("198.18.6.24"));
    EXPECT_EQ(nvr.httpPort(), 8084);
    EXPECT_EQ(nvr.subnetMask(), QStringLiteral("255.255.0.0"));
    EXPECT_EQ(nvr.gateway(), QStringLiteral("198.18.6.1"));
    EXPECT_EQ(nvr.dns(), QStringLiteral("198.18.6.53"));
    EXPECT_EQ(nvr.model(), QStringLiteral("KX-NVR-0816"));
    EXPECT_EQ(nvr.software(), QStringLiteral("V4.4.0"));
    EXPECT_EQ(nvr.oemModel(), QStringLiteral("OEM-66"));
    EXPECT_EQ(nvr.deviceName(), QStringLiteral("Server room"));
    // ZvNvrCtrl keeps runtime as text, whereas the camera record stores it as a number (777
    // above).
    EXPECT_EQ(nvr.runtime(), QStringLiteral("5555"));
    EXPECT_EQ(nvr.updateTime(), 42);
    EXPECT_EQ(nvr.activeStatus(), 0);
    // What the NVR panels set stays at its default.
    EXPECT_EQ(nvr.number(), 0);
    EXPECT_EQ(nvr.operationState(), 0);
    EXPECT_EQ(nvr.extraNumber(), 0);
    EXPECT_TRUE(nvr.statusText().isEmpty());
}

// The requests with the id above and the check value, as they leave the adapter.
const char kSearchCamera[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c54797065733e7365617263683c2f54797065733e3c2f51756572793e462d";
// Like every table here, it is written in lower-case hex because QByteArray::toHex produces lower
// case and the test compares the hex text itself.
const char kSearchNvr[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c54797065733e7365617263683c2f54797065733e3c44657669636554797065733e4e56523c2f446576696365"
    "54797065733e3c2f51756572793ecfb5";
// Expected bytes for nvrModifyRequest with the nvr configured in the test below, user name admin
// and password pw.
const char kNvrModify[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c54797065733e6d6f646966793c2f54797065733e3c44657669636554797065733e4e56523c2f446576696365"
    "54797065733e3c4d41433e61613a62623a63633a30303a31313a33333c2f4d41433e3c49507634416464726573733e313938"
    "2e31382e302e33303c2f49507634416464726573733e3c48747470506f72743e383038303c2f48747470506f72743e3c4950"
    "76345375626e65744d61736b3e3235352e3235352e3235352e303c2f495076345375626e65744d61736b3e3c495076344761"
    "74657761793e3139382e31382e302e313c2f49507634476174657761793e3c444e5349703e3139382e31382e302e323c2f44"
    "4e5349703e3c4465766963654e616d653e5261636b20323c2f4465766963654e616d653e3c557365724e616d653e61646d69"
    "6e3c2f557365724e616d653e3c50617373776f72643e70773c2f50617373776f72643e3c2f51756572793ef96e";
// Expected bytes for challengeRequest with kDevice, key KEY and kind Challenge, in the camera
// form.
const char kChallenge[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c54797065733e6368616c6c656e67653c2f54797065733e3c4d41433e61613a62623a63633a30303a31313a32"
    "323c2f4d41433e3c5075626c69634b65793e4b45593c2f5075626c69634b65793e3c2f51756572793e724d";
const char kQaChallenge[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c54797065733e51414368616c6c656e67653c2f54797065733e3c4d41433e61613a62623a63633a30303a3131"
    "3a32323c2f4d41433e3c5075626c69634b65793e4b45593c2f5075626c69634b65793e3c2f51756572793e410c";
// challengeRequest with kind SetSqaChallenge and the NVR flag set.
const char kNvrSetSqaChallenge[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c44657669636554797065733e4e56523c2f44657669636554797065733e3c54797065733e5365745371614368"
    "616c6c656e67653c2f54797065733e3c4d41433e61613a62623a63633a30303a31313a32323c2f4d41433e3c5075626c6963"
    "4b65793e4b45593c2f5075626c69634b65793e3c2f51756572793ee1bc";
// activateRequest with password p and key id k; kNvrActivate is the same call with the NVR flag
// set.
const char kActivate[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c54797065733e61637469766174653c2f54797065733e3c4d41433e61613a62623a63633a30303a31313a3232"
    "3c2f4d41433e3c50617373776f72643e703c2f50617373776f72643e3c4b657949443e6b3c2f4b657949443e3c2f51756572"
    "793e6a8c";
const char kNvrActivate[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c44657669636554797065733e4e56523c2f44657669636554797065733e3c54797065733e6163746976617465"
    "3c2f54797065733e3c4d41433e61613a62623a63633a30303a31313a32323c2f4d41433e3c50617373776f72643e703c2f50"
    "617373776f72643e3c4b657949443e6b3c2f4b657949443e3c2f51756572793ef315";
// setSqaRequest with password p, key id k and the three questions defined in the test, camera
// form.
const char kSetSqa[] =
    "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0d0a3c51756572793e3c4964"
    "3e3032313132323333343435352d30313233343536372d383941422d636465662d303132332d343536373839414243444546"
    "3c2f49643e3c54797065733e5365745351413c2f54797065733e3c4d41433e61613a62623a63633a30303a31313a32323c2f"
    "4d41433e3c50617373776f72643e703c2f50617373776f72643e3c54797065313e313c2f54797065313e3c416e7377657231"
    "3e61313c2f416e73776572313e3c54797065323e31323c2f54797065323e3c5175657374696f6e323e4f776e3f3c2f517565"
    "7374696f6e323e3c416e73776572323e61323c2f416e73776572323e3c54797065333e333c2f54797065333e3c416e737765"
    "72333e61333c2f416e73776572333e3c4b657949443e6b3c2f4b657949443e3c2f51756572793ea7a2";

TEST(ZvspGoldenRequests, EveryRequestDocumentByteForByte)
{
    // requestId gets a fixed UUID, so the id and with it every expected table stay the same on
    // each run. The ASSERT stops the test at once if the id differs, instead of failing all nine
    // cases for one cause.
    const QString id =
        ZvspDocuments::requestId(kAdapter, QUuid(QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}")));
    ASSERT_EQ(id, kId);
    ZvNvrCtrl nvr;
    // Each setter receives its own value, so a member written under the wrong element shows in the
    // bytes.
    nvr.setMac(QStringLiteral("AA:BB:CC:00:11:33"));
    nvr.setIpv4Address(QStringLiteral("198.18.0.30"));
    nvr.setHttpPort(8080);
    nvr.setSubnetMask(QStringLiteral("255.255.255.0"));
    nvr.setGateway(QStringLiteral("198.18.0.1"));
    nvr.setDns(QStringLiteral("198.18.0.2"));
    nvr.setDeviceName(QStringLiteral("Rack 2"));
    // Three questions, each with its own type, question text and answer; the third text is empty.
    // The expected bytes pin exactly which of these setSqaRequest writes.
    const std::array<ZvspDocuments::SecurityQuestion, 3> questions = {
        {{1, QStringLiteral("not sent"), QStringLiteral("a1")},
         {12, QStringLiteral("Own?"), QStringLiteral("a2")},
         {3, QString(), QStringLiteral("a3")}}};
    using Kind = ZvspDocuments::ChallengeKind;
    const QString key = QStringLiteral("KEY");
    // Pairs a label with the built bytes and the expected hex; the label names the failing case in
    // the message.
    struct Case
    {
        const char* name;
        QByteArray built;
        const char* expectedHex;
    };
    // Every request is built while the array is initialised, so all nine exist before any
    // comparison runs.
    const Case cases[] = {
        {"camera search", ZvspDocuments::searchRequest(id, false), kSearchCamera},
        {"NVR search", ZvspDocuments::searchRequest(id, true), kSearchNvr},
        {"NVR modify",
         ZvspDocuments::nvrModifyRequest(id, nvr, QStringLiteral("admin"), QStringLiteral("pw")), kNvrModify},
        {"challenge", ZvspDocuments::challengeRequest(id, kDevice, key, Kind::Challenge, false), kChallenge},
        {"QAChallenge", ZvspDocuments::challengeRequest(id, kDevice, key, Kind::QaChallenge, false),
         kQaChallenge},
        {"NVR SetSqaChallenge",
         ZvspDocuments::challengeRequest(id, kDevice, key, Kind::SetSqaChallenge, true), kNvrSetSqaChallenge},
        {"activate",
         ZvspDocuments::activateRequest(id, kDevice, QStringLiteral("p"), QStringLiteral("k"), false),
         kActivate},
        {"NVR activate",
         ZvspDocuments::activateRequest(id, kDevice, QStringLiteral("p"), QStringLiteral("k"), true),
         kNvrActivate},
        {"SetSQA",
         ZvspDocuments::setSqaRequest(id, kDevice, QStringLiteral("p"), questions, QStringLiteral("k"),
                                      false),
         kSetSqa},
    };
    // Comparing hex text makes a failing case print both sequences readably, and EXPECT lets every
    // case report in the same run.
    for (const Case& c : cases)
        EXPECT_EQ(c.built.toHex(), QByteArray(c.expectedHex)) << c.name;
}

} // namespace
