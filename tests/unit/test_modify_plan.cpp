#include "ipc/ModifyPlan.h"

#include <gtest/gtest.h>

TEST(ModifyPlan, ReadsRowsInAnyColumnOrder)
{
    const ModifyPlan::Plan plan =
        ModifyPlan::parse("\xEF\xBB\xBFMAC,ip,name,netmask,gateway,dns,port\r\n"
                          "aa:bb:cc:00:11:22,198.18.0.20,\"Gate, north\",255.255.255.0,"
                          "198.18.0.1,198.18.0.1,80\r\n"
                          "\r\n"
                          "AA-BB-CC-00-11-23,198.18.0.21,,255.255.255.0,198.18.0.1,"
                          "198.18.0.1,8080\r\n");
    ASSERT_TRUE(plan.ok()) << plan.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(plan.entries.size(), 2);
    EXPECT_EQ(plan.entries[0].mac, QStringLiteral("AA:BB:CC:00:11:22"));
    EXPECT_EQ(plan.entries[0].settings.deviceName, QStringLiteral("Gate, north"));
    EXPECT_EQ(plan.entries[0].settings.ipAddress, QStringLiteral("198.18.0.20"));
    EXPECT_EQ(plan.entries[1].line, 4);
    EXPECT_EQ(plan.entries[1].mac, QStringLiteral("AA:BB:CC:00:11:23"));
    EXPECT_TRUE(plan.entries[1].settings.deviceName.isEmpty());
    EXPECT_EQ(plan.entries[1].settings.port, QStringLiteral("8080"));
    EXPECT_TRUE(ModifyPlan::check(plan.entries[0]).ok());
}

TEST(ModifyPlan, NamesEveryUnusableLine)
{
    const ModifyPlan::Plan plan =
        ModifyPlan::parse("mac,name,ip,netmask,gateway,dns,port\n"
                          "aa:bb:cc:00:11:22,a,198.18.0.20,255.255.255.0,198.18.0.1,198.18.0.1,80\n"
                          "nonsense,a,198.18.0.21,255.255.255.0,198.18.0.1,198.18.0.1,80\n"
                          "aa:bb:cc:00:11:22,b,198.18.0.22,255.255.255.0,198.18.0.1,198.18.0.1,80\n"
                          "aa:bb:cc:00:11:24,too,few\n");
    EXPECT_EQ(plan.entries.size(), 1);
    ASSERT_EQ(plan.errors.size(), 3);
    EXPECT_TRUE(plan.errors[0].startsWith(QStringLiteral("line 3:")));
    EXPECT_TRUE(plan.errors[1].contains(QStringLiteral("already planned on line 2")));
    EXPECT_TRUE(plan.errors[2].startsWith(QStringLiteral("line 5:")));

    EXPECT_FALSE(ModifyPlan::parse("mac,ip\naa:bb:cc:00:11:22,1.2.3.4\n").ok());
    EXPECT_FALSE(ModifyPlan::parse("").ok());
    EXPECT_FALSE(ModifyPlan::parse("mac,name,ip,netmask,gateway,dns,port\n\"open").ok());

    ModifyPlan::Entry entry = plan.entries.first();
    entry.settings.deviceName.clear();
    EXPECT_TRUE(ModifyPlan::check(entry).ok()) << "an empty name keeps the camera's own";
    entry.settings.netmask = QStringLiteral("255.0.255.0");
    EXPECT_EQ(ModifyPlan::check(entry).messageId, 90007);
}

TEST(ModifyPlan, ANulByteRefusesThePlanInsteadOfEndingIt)
{
    QByteArray bytes = "mac,name,ip,netmask,gateway,dns,port\n"
                       "aa:bb:cc:00:11:22,a,198.18.0.20,255.255.255.0,198.18.0.1,198.18.0.1,80\n"
                       "aa:bb:cc:00:11:23,b";
    bytes += '\0';
    bytes += ",198.18.0.21,255.255.255.0,198.18.0.1,198.18.0.1,80\n";
    const ModifyPlan::Plan plan = ModifyPlan::parse(bytes);
    EXPECT_TRUE(plan.entries.isEmpty());
    EXPECT_EQ(plan.errors, QStringList{QStringLiteral("line 3: the plan holds a NUL byte")});
}
