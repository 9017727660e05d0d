/*
 * Tests AddressPlan, which builds ModifyPlan rows for a batch of cameras and checks them. The rows
 * are checked against each other, against subnet rules and against devices already seen, giving
 * one readable problem per bad row. It also tests DiscoveredAddresses, which supplies those known
 * devices from discovery. Rows come from row() or fromForm, get names from applyNames and are
 * judged by check. Expected messages are compared as joined text, so a mismatch prints in full.
 */
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "ipc/AddressPlan.h"
#include "ipc/DiscoveredAddresses.h"

#include <gtest/gtest.h>

namespace {

const QString kMacA = QStringLiteral("AA:BB:CC:00:00:01");
const QString kMacB = QStringLiteral("AA:BB:CC:00:00:02");
const QString kOther = QStringLiteral("AA:BB:CC:00:00:09");

ModifyPlan::Entry row(const QString& mac, const char* ip, const char* mask = "255.255.255.0",
                      const char* gateway = "198.18.0.1", int line = 0,
                      const QString& name = QStringLiteral("cam"))
{
    ModifyPlan::Entry entry;
    entry.line = line;
    entry.mac = mac;
    entry.settings = {name,
                      QString::fromLatin1(ip),
                      QStringLiteral("80"),
                      QString::fromLatin1(mask),
                      QString::fromLatin1(gateway),
                      QStringLiteral("198.18.0.1")};
    return entry;
}

} // namespace

// Each case's verdict is worked out by hand from the address, the netmask and the other rows.
TEST(AddressPlan, RefusesPlansThatBreakTheNetworkNamingTheRow)
{
    // Devices already on the network; the bool marks a recorder. kMacB at .21 is also in some
    // plans, so a plan that moves it frees .21 for another planned row.
    const QVector<AddressPlan::KnownDevice> lan = {
        {kOther, QStringLiteral("198.18.0.50"), false},
        {QStringLiteral("AA:BB:CC:00:00:0A"), QStringLiteral("198.18.0.60"), true},
        {kMacB, QStringLiteral("198.18.0.21"), false}};
    struct Case
    {
        const char* what;
        QList<ModifyPlan::Entry> plan;
        QStringList problems;
    };
    const Case cases[] = {
        {"sound plan", {row(kMacA, "198.18.0.40"), row(kMacB, "198.18.0.41")}, {}},
        {"a planned camera takes the address another planned one leaves",
         {row(kMacA, "198.18.0.21"), row(kMacB, "198.18.0.22")},
         {}},
        {"two rows, one address",
         {row(kMacA, "198.18.0.30", "255.255.255.0", "198.18.0.1", 2),
          row(kMacB, "198.18.0.30", "255.255.255.0", "198.18.0.1", 3)},
         {QStringLiteral(
             "line 3 (AA:BB:CC:00:00:02): 198.18.0.30 is planned for line 2 (AA:BB:CC:00:00:01) too.")}},
        {"address of a camera outside the plan",
         {row(kMacA, "198.18.0.50")},
         {QStringLiteral("AA:BB:CC:00:00:01: 198.18.0.50 is held by the camera AA:BB:CC:00:00:09.")}},
        {"address of a recorder",
         {row(kMacA, "198.18.0.60")},
         {QStringLiteral("AA:BB:CC:00:00:01: 198.18.0.60 is held by the recorder AA:BB:CC:00:00:0A.")}},
        {"network address under /24",
         {row(kMacA, "198.18.0.0")},
         {QStringLiteral("AA:BB:CC:00:00:01: 198.18.0.0 is the network address of its subnet (netmask "
                         "255.255.255.0).")}},
        {"broadcast address under /24",
         {row(kMacA, "198.18.0.255")},
         {QStringLiteral("AA:BB:CC:00:00:01: 198.18.0.255 is the broadcast address of its subnet (netmask "
                         "255.255.255.0).")}},
        {".255 is a host under /16", {row(kMacA, "198.18.0.255", "255.255.0.0")}, {}},
        {".0 is a host under /23 when the third octet is odd",
         {row(kMacA, "198.18.1.0", "255.255.254.0")},
         {}},
        {"top of a /23",
         {row(kMacA, "198.18.1.255", "255.255.254.0")},
         {QStringLiteral("AA:BB:CC:00:00:01: 198.18.1.255 is the broadcast address of its subnet (netmask "
                         "255.255.254.0).")}},
        {"top of a /30",
         {row(kMacA, "198.18.0.3", "255.255.255.252")},
         {QStringLiteral("AA:BB:CC:00:00:01: 198.18.0.3 is the broadcast address of its subnet (netmask "
                         "255.255.255.252).")}},
        {"both ends of a /31 are hosts", {row(kMacA, "198.18.0.1", "255.255.255.254", "198.18.0.0")}, {}},
        {"gateway outside the subnet",
         {row(kMacA, "198.18.0.20", "255.255.255.0", "198.18.1.1")},
         {QStringLiteral(
             "AA:BB:CC:00:00:01: The gateway 198.18.1.1 is outside the subnet of 198.18.0.20 with "
             "netmask 255.255.255.0.")}},
        {"same gateway inside a /16", {row(kMacA, "198.18.0.20", "255.255.0.0", "198.18.1.1")}, {}},
        {"no gateway", {row(kMacA, "198.18.0.20", "255.255.255.0", "0.0.0.0")}, {}},
        {"127 bytes of name fit",
         {row(kMacA, "198.18.0.20", "255.255.255.0", "198.18.0.1", 0, QString(127, 'x'))},
         {}},
        {"64 two-byte letters are 128 bytes",
         {row(kMacA, "198.18.0.20", "255.255.255.0", "198.18.0.1", 4, QString(64, QChar(0xE9)))},
         {QStringLiteral("line 4 (AA:BB:CC:00:00:01): The device name is 128 bytes long; at most 127 fit.")}},
    };
    // SCOPED_TRACE labels any failure with the case's description. Joining both lists with
    // newlines makes the order of problems part of what is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AddressPlan::check(c.plan, lan).join(QLatin1Char('\n')).toStdString(),
                  c.problems.join(QLatin1Char('\n')).toStdString());
    }

    // "Same IP": one address for every row is what the user asked for; another device on it is not.
    const QList<ModifyPlan::Entry> shared = {row(kMacA, "198.18.0.70"), row(kMacB, "198.18.0.70")};
    // With the shared flag, two plan rows on .70 pass. Without it the duplicate gives one problem,
    // as the duplicate case above reports only the later row.
    EXPECT_TRUE(AddressPlan::check(shared, lan, true).isEmpty());
    EXPECT_EQ(AddressPlan::check(shared, lan).size(), 1);
    // Sharing does not excuse a device outside the plan: both rows on kOther's .50 are reported,
    // one problem each.
    EXPECT_EQ(AddressPlan::check({row(kMacA, "198.18.0.50"), row(kMacB, "198.18.0.50")}, lan, true).size(),
              2);
}

TEST(AddressPlan, ConsecutiveRowsEndingOnTheBroadcastAddressAreRefused)
{
    NetworkInputRules::Settings settings{QStringLiteral("gate"),       QStringLiteral("198.18.3.250"),
                                         QStringLiteral("80"),         QStringLiteral("255.255.255.0"),
                                         QStringLiteral("198.18.3.1"), QStringLiteral("198.18.3.1")};
    const QStringList macs = {kMacA,
                              kMacB,
                              QStringLiteral("AA:BB:CC:00:00:03"),
                              QStringLiteral("AA:BB:CC:00:00:04"),
                              QStringLiteral("AA:BB:CC:00:00:05"),
                              QStringLiteral("AA:BB:CC:00:00:06")};
    // fromForm counts addresses up from the form's, so six rows from .250 end on .255, the /24
    // broadcast; only that last row is refused.
    const QList<ModifyPlan::Entry> plan = AddressPlan::fromForm(macs, settings, false);
    ASSERT_EQ(plan.size(), 6);
    EXPECT_EQ(plan.last().settings.ipAddress, QStringLiteral("198.18.3.255"));
    EXPECT_EQ(
        AddressPlan::check(plan, {}),
        QStringList{QStringLiteral("AA:BB:CC:00:00:06: 198.18.3.255 is the broadcast address of its subnet "
                                   "(netmask 255.255.255.0).")});

    // Starting one lower, the six rows span .249–.254 and every one is a host.
    settings.ipAddress = QStringLiteral("198.18.3.249");
    EXPECT_TRUE(AddressPlan::check(AddressPlan::fromForm(macs, settings, false), {}).isEmpty());
}

TEST(AddressPlan, EmptyNamesKeepTheCamerasOwnAndPatternsAreNumberedInOrder)
{
    // The pattern has surrounding spaces and {n}. The expected names show the spaces trimmed and
    // {n} replaced by 1 to 5 in row order.
    NetworkInputRules::Settings settings{QStringLiteral(" Door {n} "), QStringLiteral("198.18.0.20"),
                                         QStringLiteral("80"),         QStringLiteral("255.255.255.0"),
                                         QStringLiteral("198.18.0.1"), QStringLiteral("198.18.0.1")};
    QStringList macs;
    for (int i = 1; i <= 5; ++i)
        macs.append(QStringLiteral("AA:BB:CC:00:00:0%1").arg(i));
    QList<ModifyPlan::Entry> numbered = AddressPlan::fromForm(macs, settings, false);
    // With a name pattern, a lookup that knows no names still yields no problems.
    EXPECT_TRUE(AddressPlan::applyNames(numbered, [](const QString&) { return QString(); }).isEmpty());
    QStringList names;
    for (const ModifyPlan::Entry& entry : numbered)
        names.append(entry.settings.deviceName);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Door 1"), QStringLiteral("Door 2"), QStringLiteral("Door 3"),
                           QStringLiteral("Door 4"), QStringLiteral("Door 5")}));
    // describe gives one line per row: MAC, arrow, address, two spaces, then the name.
    EXPECT_EQ(AddressPlan::describe(numbered).first(),
              QStringLiteral("AA:BB:CC:00:00:01 → 198.18.0.20  Door 1"));

    // With the name cleared, each row takes the camera's current name from the lookup. A MAC the
    // lookup cannot name comes back as a problem asking the user for a name.
    settings.deviceName.clear();
    QList<ModifyPlan::Entry> kept = AddressPlan::fromForm(macs.mid(0, 2), settings, false);
    const QStringList unknown = AddressPlan::applyNames(
        kept, [](const QString& mac) { return mac == kMacA ? QStringLiteral("Lobby") : QString(); });
    EXPECT_EQ(kept[0].settings.deviceName, QStringLiteral("Lobby"));
    EXPECT_EQ(unknown, QStringList{QStringLiteral(
                           "AA:BB:CC:00:00:02: The device's name is not known; enter a name.")});
    // The same empty name through NetworkInputRules, with credential checks off. By default it
    // fails with the message id shown; emptyNameKeepsCurrent lets it pass.
    NetworkInputRules::CheckOptions options;
    options.checkCredentials = false;
    EXPECT_EQ(NetworkInputRules::check({}, settings, options).messageId, 90005);
    options.emptyNameKeepsCurrent = true;
    EXPECT_TRUE(NetworkInputRules::check({}, settings, options).ok());
}

TEST(DiscoveredAddresses, KnowsRecordersThatAnsweredLately)
{
    ManualClock clock;
    DiscoveryService service(clock, 0);
    DiscoveredAddresses addresses(service, clock);
    ZvNvrCtrl nvr;
    nvr.setIpv4Address(QStringLiteral("198.18.0.60"));
    nvr.setMac(QStringLiteral("aa:bb:cc:00:00:0a"));
    // The MAC given in lower case is read back upper-cased, matching the upper-case MACs that
    // plans use.
    addresses.noteRecorder(nvr);
    ASSERT_EQ(addresses.devices().size(), 1);
    EXPECT_EQ(addresses.devices().first().mac, QStringLiteral("AA:BB:CC:00:00:0A"));
    EXPECT_TRUE(addresses.devices().first().recorder);
    // No events run between advance and devices(), so the recorder drops out purely because the
    // clock moved one millisecond past kRecorderFreshMs.
    clock.advance(DiscoveredAddresses::kRecorderFreshMs + 1);
    EXPECT_TRUE(addresses.devices().isEmpty()) << "a recorder silent for two minutes is gone";
}
