#include "ipc/NetworkInputRules.h"

#include <gtest/gtest.h>

using namespace NetworkInputRules;

namespace {

Settings goodSettings()
{
    return {QStringLiteral("Gate north"),    QStringLiteral("198.18.0.20"), QStringLiteral("80"),
            QStringLiteral("255.255.255.0"), QStringLiteral("198.18.0.1"),  QStringLiteral("198.18.0.1")};
}
const Credentials kAdmin{QStringLiteral("admin"), QStringLiteral("Secret-123")};

} // namespace

TEST(NetworkInputRules, AddressForms)
{
    struct Case
    {
        const char* text;
        bool ip;
        bool gateway;
    };
    const Case cases[] = {
        {"198.18.0.20", true, true},
        {"10.0.0.1", true, true},
        {"0.1.2.3", false, true},
        {"127.0.0.1", false, true},
        {"224.0.0.1", false, false},
        {"223.1.1.1", true, true},
        {"1.0.0.0", false, true},
        {"126.255.255.255", false, false},
        {"191.255.255.255", false, false},
        {"223.255.255.255", false, false},
        {"128.0.0.0", false, true},
        {"192.0.0.0", false, true},
        {"10.0.0.255", true, false},
        {"010.0.0.1", false, false},
        {" 10.0.0.1", false, false},
        {"10.0.0", false, false},
        {"10.0.0.1.5", false, false},
        {"10.0.0.256", false, false},
        {"10.-1.0.1", false, false},
        {"10.+1.0.1", false, false},
        {"", false, false},
        {"a.b.c.d", false, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(isValidIpAddress(text), c.ip) << c.text;
        EXPECT_EQ(isValidGatewayOrDns(text), c.gateway) << c.text;
    }
}

TEST(NetworkInputRules, NetmaskIsARunOfOnes)
{
    for (const char* good : {"255.255.255.0", "255.255.0.0", "255.255.255.252", "255.255.255.255", "0.0.0.0",
                             "255.255.255.000", "255.128.0.0"})
        EXPECT_TRUE(isValidNetmask(QString::fromLatin1(good))) << good;
    for (const char* bad :
         {"255.0.255.0", "255.255.255.1", "0.255.255.255", "255.255.256.0", "255.255.255", ""})
        EXPECT_FALSE(isValidNetmask(QString::fromLatin1(bad))) << bad;
}

TEST(NetworkInputRules, PortsAndNames)
{
    EXPECT_TRUE(isValidPort(QStringLiteral("1")));
    EXPECT_TRUE(isValidPort(QStringLiteral("65535")));
    for (const char* bad : {"0", "65536", "-1", "+80", "8o", "", "999999"})
        EXPECT_FALSE(isValidPort(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(isValidDeviceName(QStringLiteral("Gate, north (2)")));
    for (const QChar c : forbiddenNameCharacters())
        EXPECT_FALSE(isValidDeviceName(QStringLiteral("cam") + c)) << c.toLatin1();
}

TEST(NetworkInputRules, FirstFailureInFormOrder)
{
    struct Case
    {
        Credentials credentials;
        void (*edit)(Settings&);
        Field field;
        int id;
    };
    const Case cases[] = {
        {{QString(), QStringLiteral("x")}, [](Settings&) {}, Field::UserName, 90021},
        {{QStringLiteral("admin"), QString()}, [](Settings&) {}, Field::Password, 90004},
        {kAdmin, [](Settings& s) { s.deviceName = QStringLiteral("  "); }, Field::DeviceName, 90005},
        {kAdmin, [](Settings& s) { s.deviceName = QStringLiteral("50%"); }, Field::DeviceName, 83010},
        {kAdmin, [](Settings& s) { s.ipAddress = QStringLiteral("..."); }, Field::IpAddress, 90005},
        {kAdmin, [](Settings& s) { s.ipAddress = QStringLiteral("127.0.0.1"); }, Field::IpAddress, 90006},
        {kAdmin, [](Settings& s) { s.netmask = QStringLiteral("255.0.255.0"); }, Field::Netmask, 90007},
        {kAdmin, [](Settings& s) { s.gateway = QStringLiteral("198.18.0.255"); }, Field::Gateway, 90008},
        {kAdmin, [](Settings& s) { s.port = QString(); }, Field::Port, 90005},
        {kAdmin, [](Settings& s) { s.port = QStringLiteral("70000"); }, Field::Port, 90009},
        {kAdmin, [](Settings& s) { s.dns = QStringLiteral("230.0.0.1"); }, Field::Dns, 90030},
        // Two faults: the earlier field in the form wins (netmask before gateway, port before DNS).
        {kAdmin,
         [](Settings& s) {
             s.gateway = QStringLiteral("x");
             s.netmask = QStringLiteral("1.2.3.4");
         },
         Field::Netmask, 90007},
        {kAdmin,
         [](Settings& s) {
             s.dns = QStringLiteral("x");
             s.port = QStringLiteral("0");
         },
         Field::Port, 90009},
    };
    for (const Case& c : cases) {
        Settings settings = goodSettings();
        c.edit(settings);
        const Verdict verdict = check(c.credentials, settings);
        EXPECT_EQ(verdict.field, c.field) << c.id;
        EXPECT_EQ(verdict.messageId, c.id);
    }
    EXPECT_TRUE(check(kAdmin, goodSettings()).ok());

    Settings percent = goodSettings();
    percent.deviceName = QStringLiteral("50%");
    EXPECT_EQ(check(kAdmin, percent).message,
              QStringLiteral("Device name can't contain these characters ;&/\\:*?'\"<>|%"));
    EXPECT_TRUE(check(kAdmin, percent, {true, false}).ok()) << "recorders have no name character rule";
}

TEST(NetworkInputRules, ConsecutiveAddressesStopAtTheEndOfTheLastOctet)
{
    QString refusal;
    EXPECT_TRUE(consecutiveAddresses(QStringLiteral("198.18.3.250"), 7, &refusal).isEmpty());
    EXPECT_EQ(refusal, QStringLiteral("Begin IP: 198.18.3.250, You have been selected 7 device(s)\n"
                                      "Doing so will cause IP error."));

    const QStringList six = consecutiveAddresses(QStringLiteral("198.18.3.250"), 6);
    ASSERT_EQ(six.size(), 6);
    EXPECT_EQ(six.first(), QStringLiteral("198.18.3.250"));
    EXPECT_EQ(six.last(), QStringLiteral("198.18.3.255"));

    EXPECT_TRUE(consecutiveAddresses(QStringLiteral("126.255.255.250"), 6).isEmpty());
    EXPECT_TRUE(consecutiveAddresses(QStringLiteral("191.255.255.250"), 6).isEmpty());
    EXPECT_TRUE(consecutiveAddresses(QStringLiteral("223.255.255.250"), 6).isEmpty());
    EXPECT_EQ(consecutiveAddresses(QStringLiteral("126.255.255.250"), 5).size(), 5);
    EXPECT_EQ(consecutiveAddresses(QStringLiteral("10.255.255.250"), 6).last(),
              QStringLiteral("10.255.255.255"));

    const QStringList fifty = consecutiveAddresses(QStringLiteral("198.18.7.10"), 50);
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_EQ(fifty[49], QStringLiteral("198.18.7.59"));
}
