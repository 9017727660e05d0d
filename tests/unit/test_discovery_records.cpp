/*
 * Unit tests for the discovery record types. They cover the zeroed start and field order of
 * ZvIpcInfo, bounded UTF-8 copying and reading of its fixed text fields through ZvText, and
 * ZvMac's text forms and parsers. They also check convertIpcInfo into ZvIpcInfoEx, the keep flag's
 * effect on the MAC, ZvNvrCtrl's port fallback and equality, meta-type registration by name, and
 * the empty ZvspSearchRecord. Each test builds its own records and depends on no other test.
 */
#include "discovery/records/DiscoveryMetaTypes.h"
#include "discovery/records/ZvIpcInfo.h"
#include "discovery/records/ZvIpcInfoEx.h"
#include "discovery/records/ZvMac.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "discovery/records/ZvspSearchRecord.h"

#include <QMetaType>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Shared MAC whose display form is "AA:BB:CC:00:11:22", the text that the conversion and setMac
// tests expect back.
const quint8 kMac[6] = {0xaa, 0xbb, 0xcc, 0x00, 0x11, 0x22};

TEST(ZvIpcInfoTest, StartsZeroAndKeepsFieldOrder)
{
    const ZvIpcInfo info;
    EXPECT_EQ(info.mac[5], 0);
    EXPECT_EQ(info.deviceName[127], '\0');
    EXPECT_EQ(info.activeStatus, 0);
    EXPECT_EQ(info.serialNumber[0], '\0');
    EXPECT_EQ(info.result, 0);

    // Offsets are compared in pairs, so these lines check only the order of fields; the sizeof
    // checks below pin three array sizes exactly.
    EXPECT_LT(offsetof(ZvIpcInfo, mac), offsetof(ZvIpcInfo, userName));
    EXPECT_LT(offsetof(ZvIpcInfo, password), offsetof(ZvIpcInfo, reserved));
    EXPECT_LT(offsetof(ZvIpcInfo, deviceName), offsetof(ZvIpcInfo, activeStatus));
    EXPECT_LT(offsetof(ZvIpcInfo, httpEnable), offsetof(ZvIpcInfo, httpPort));
    EXPECT_LT(offsetof(ZvIpcInfo, serialNumber), offsetof(ZvIpcInfo, runtime));
    EXPECT_LT(offsetof(ZvIpcInfo, rawPath), offsetof(ZvIpcInfo, wifiConflict));
    EXPECT_LT(offsetof(ZvIpcInfo, pwdStrengthType), offsetof(ZvIpcInfo, result));
    EXPECT_EQ(sizeof info.deviceName, 128u);
    EXPECT_EQ(sizeof info.serialNumber, 64u);
    EXPECT_EQ(sizeof info.oemModel, 32u);
}

TEST(ZvTextTest, CopiesAreBoundedAndTerminated)
{
    ZvIpcInfo info;
    // Prefilling with 'x' exposes any byte the copy leaves alone; 100 'm' into the 32-byte model
    // keeps 31 and ends with a NUL at index 31.
    std::memset(info.model, 'x', sizeof info.model);
    ZvText::copy(info.model, QByteArray(100, 'm'));
    EXPECT_EQ(ZvText::bytes(info.model), QByteArray(31, 'm'));
    EXPECT_EQ(info.model[31], '\0');

    // A shorter copy clears the rest of the field, which the loop checks from byte 2 to the end.
    ZvText::copy(info.model, QByteArray("ab"));
    EXPECT_EQ(ZvText::read(info.model), QStringLiteral("ab"));
    for (std::size_t i = 2; i < sizeof info.model; ++i)
        ASSERT_EQ(info.model[i], '\0');

    // 30 ASCII bytes then a two-byte letter: the letter does not fit whole and is left out.
    ZvText::copy(info.model, QString(30, QLatin1Char('a')) + QStringLiteral("\u00e9z"));
    // 30 bytes plus the two-byte é make 32, over the 31 usable bytes, so é is dropped and the z
    // after it goes too.
    EXPECT_EQ(ZvText::read(info.model), QString(30, QLatin1Char('a')));

    // UTF-16 text is encoded whole characters at a time, like QString::toUtf8 up to the cut.
    const QString mixed =
        QStringLiteral("K\u00f6ln \u6771\u4eac ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("!");
    ZvText::copy(info.model, mixed);
    EXPECT_EQ(ZvText::bytes(info.model), mixed.toUtf8());
    // 28 'a' plus a four-byte emoji need 32 bytes, so the emoji is left out whole rather than cut.
    ZvText::copy(info.model, QString(28, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(ZvText::bytes(info.model), QByteArray(28, 'a'));
    // A lone high surrogate is written as the three-byte replacement character, then the x
    // follows.
    ZvText::copy(info.model, QString(QChar(0xD800)) + QStringLiteral("x"));
    EXPECT_EQ(ZvText::bytes(info.model), QByteArray("\xEF\xBF\xBDx"));
    // An embedded NUL ends the stored text, so only "ab" remains.
    ZvText::copy(info.model, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(ZvText::bytes(info.model), QByteArray("ab"));

    // A field filled to the brim (no NUL) is read only up to its end.
    std::memset(info.gateway, 'g', sizeof info.gateway);
    // The gateway field is 32 bytes, so reading a field with no NUL yields exactly 32 characters.
    EXPECT_EQ(ZvText::read(info.gateway).size(), 32);
}

TEST(ZvMacTest, TextForms)
{
    EXPECT_EQ(ZvMac::toDisplay(kMac), QStringLiteral("AA:BB:CC:00:11:22"));
    EXPECT_EQ(ZvMac::toColonLower(kMac), QStringLiteral("aa:bb:cc:00:11:22"));
    EXPECT_EQ(ZvMac::toHexLower(kMac), QStringLiteral("aabbcc001122"));
    EXPECT_EQ(ZvMac::normalized(QStringLiteral("aa:bb:cc:00:11:22")),
              ZvMac::normalized(QStringLiteral("AA:BB:CC:00:11:22")));

    quint8 parsed[6] = {};
    // Colon text parses regardless of letter case and fills the six bytes to match kMac.
    EXPECT_TRUE(ZvMac::fromColonText(u"AA:bb:CC:00:11:22", parsed));
    EXPECT_TRUE(ZvMac::equal(parsed, kMac));
    EXPECT_TRUE(ZvMac::fromHexDigits("AABBCC001122", 12, parsed));
    EXPECT_TRUE(ZvMac::equal(parsed, kMac));
    // Refused in turn: five groups, a non-hex digit, a wrong separator, and a three-digit last
    // group.
    for (const char* bad : {"aa:bb:cc:00:11", "aa:bb:cc:00:11:2g", "aa;bb:cc:00:11:22", "aa:bb:cc:00:11:223"})
        EXPECT_FALSE(ZvMac::fromColonText(QString::fromLatin1(bad), parsed)) << bad;
    // The digit count must be 12 and every digit hex; both checks are exercised.
    EXPECT_FALSE(ZvMac::fromHexDigits("aabbcc00112", 11, parsed));
    EXPECT_FALSE(ZvMac::fromHexDigits("aabbcc00112x", 12, parsed));
}

TEST(ZvIpcInfoExTest, ConversionCopiesEveryField)
{
    ZvIpcInfo info;
    std::memcpy(info.mac, kMac, 6);
    ZvText::copy(info.userName, QByteArray("admin"));
    ZvText::copy(info.deviceName, QByteArray("Gate"));
    ZvText::copy(info.ipv4Address, QByteArray("198.18.0.10"));
    ZvText::copy(info.serialNumber, QByteArray("SN1"));
    info.activeStatus = 1;
    info.httpEnable = 1;
    info.httpPort = 8080;
    info.httpsPort = 443;
    info.runtime = 77;
    info.requestKind = ZvIpcInfo::Challenge;
    info.pwdStrengthType = -1;

    ZvIpcInfoEx item;
    ASSERT_EQ(convertIpcInfo(&info, &item), 0);
    EXPECT_EQ(item.mac(), QStringLiteral("AA:BB:CC:00:11:22"));
    EXPECT_EQ(item.userName(), QStringLiteral("admin"));
    EXPECT_EQ(item.deviceName(), QStringLiteral("Gate"));
    EXPECT_EQ(item.ipv4Address(), QStringLiteral("198.18.0.10"));
    EXPECT_EQ(item.serialNumber(), QStringLiteral("SN1"));
    EXPECT_EQ(item.activeStatus(), 1);
    EXPECT_TRUE(item.httpEnable());
    // httpsEnable was never set, so it keeps the zero that ZvIpcInfo starts with.
    EXPECT_FALSE(item.httpsEnable());
    EXPECT_EQ(item.httpPort(), 8080);
    EXPECT_EQ(item.httpsPort(), 443);
    EXPECT_EQ(item.runtime(), 77);
    EXPECT_EQ(item.requestKind(), ZvIpcInfo::Challenge);
    EXPECT_EQ(item.pwdStrengthType(), -1);

    // A null source or a null target each make the conversion return -1.
    EXPECT_EQ(convertIpcInfo(nullptr, &item), -1);
    EXPECT_EQ(convertIpcInfo(&info, nullptr), -1);
}

TEST(ZvIpcInfoExTest, NegativeKeepFlagHidesMac)
{
    ZvIpcInfoEx item;
    item.setMac(kMac);
    // A negative keep flag makes mac() empty, yet the bytes stay stored: setting 1 brings the same
    // text back.
    item.setKeepFlag(-1);
    EXPECT_TRUE(item.mac().isEmpty());
    item.setKeepFlag(1);
    EXPECT_EQ(item.mac(), QStringLiteral("AA:BB:CC:00:11:22"));
}

TEST(ZvNvrCtrlTest, HttpPortFallsBackTo80AndMacIsIdentity)
{
    ZvNvrCtrl nvr;
    // A fresh record reports port 80, and both 0 and -5 fall back to it.
    EXPECT_EQ(nvr.httpPort(), 80);
    for (int given : {0, -5}) {
        nvr.setHttpPort(given);
        EXPECT_EQ(nvr.httpPort(), 80);
    }
    nvr.setHttpPort(8000);
    EXPECT_EQ(nvr.httpPort(), 8000);

    const ZvNvrCtrl built(QStringLiteral("198.18.0.20"), 0, 0, {}, {}, {}, {}, {}, {}, QStringLiteral("NVR"),
                          QStringLiteral("aa:bb:cc:00:11:22"), {}, QStringLiteral("12"), {}, {}, 5, 0, 0, 1);
    // The constructor's port of 0 also falls back to 80.
    EXPECT_EQ(built.httpPort(), 80);
    EXPECT_EQ(built.updateTime(), 5);
    EXPECT_EQ(built.activeStatus(), 1);
    ZvNvrCtrl copy = built;
    copy.setIpv4Address(QStringLiteral("198.18.0.21"));
    // Changing only the IPv4 address leaves the copy equal to the original.
    EXPECT_EQ(copy, built);
    EXPECT_TRUE(built.isMac(QStringLiteral("aa:bb:cc:00:11:22")));
    // isMac matches case-sensitively: the upper-case form of the lower-case MAC given at
    // construction does not match.
    EXPECT_FALSE(built.isMac(QStringLiteral("AA:BB:CC:00:11:22")));
}

TEST(DiscoveryMetaTypesTest, RegisteredUnderTheirNames)
{
    // Registration runs first so that both names resolve to the same ids as the template lookups.
    registerDiscoveryMetaTypes();
    EXPECT_EQ(QMetaType::type("ZvNvrCtrl"), qMetaTypeId<ZvNvrCtrl>());
    EXPECT_EQ(QMetaType::type("ZvIpcInfoEx*"), qMetaTypeId<ZvIpcInfoEx*>());
}

TEST(ZvspSearchRecordTest, StartsEmpty)
{
    const ZvspSearchRecord record;
    EXPECT_EQ(record.challengeKey[0], '\0');
    EXPECT_TRUE(record.resultText.isEmpty());
    EXPECT_EQ(record.result, 0);
}

} // namespace
