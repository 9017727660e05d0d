/*
 * Unit tests for the startup rules: the scale factor chosen from screen DPI and size, the feature
 * flags read from joined argument words and two levels, and the exact reopen argument.
 */
#include "app/StartupRules.h"

#include <gtest/gtest.h>

TEST(ScaleFactor, ChoosesHalfOnlyForHighDpiScreensTooSmallForTheDesign)
{
    struct Case
    {
        double dpi;
        int width;
        int height;
        const char* expected;
    };
    // The cases show 0.5 only when DPI reaches 144 and the fit is strictly below 1.5. At 143.9
    // DPI, or with a fit of exactly 1.5, the factor stays 1.0.
    const Case cases[] = {
        {144.0, 2560, 1440, "0.5"},                             // 150 %: fit 1.333 < 1.5
        {144.0, 3840, 2160, "1.0"},                             // 150 %: fit 2.0
        {96.0, 1280, 720, "1.0"},                               // 100 % never scales down
        {96.0, 3840, 2160, "1.0"},  {143.9, 1920, 1080, "1.0"}, // just under 150 %
        {192.0, 2880, 1620, "1.0"},                             // fit exactly 1.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseScaleFactor(c.dpi, c.width, c.height), QByteArray(c.expected))
            << c.dpi << " " << c.width << "x" << c.height;
}

TEST(FeatureWords, SubstringAndCaseInsensitiveOverJoinedArguments)
{
    EXPECT_TRUE(featureFlags({QStringLiteral("xZVLOGx")}, 0, 0).zvlog);
    // "zv" and "log" match only because the arguments are joined with no separator before the
    // substring search.
    EXPECT_TRUE(featureFlags({QStringLiteral("zv"), QStringLiteral("log")}, 0, 0).zvlog);
    EXPECT_FALSE(featureFlags({QStringLiteral("zvcfg")}, 0, 0).zvlog);
    EXPECT_TRUE(featureFlags({QStringLiteral("ZvCfG")}, 0, 0).zvcfg);
    // The second argument turns zvcfg on at 2 but not at 1.
    EXPECT_TRUE(featureFlags({}, 2, 0).zvcfg);
    EXPECT_FALSE(featureFlags({}, 1, 0).zvcfg);

    const FeatureFlags level1 = featureFlags({}, 0, 1);
    EXPECT_TRUE(level1.levelAbove0);
    EXPECT_FALSE(level1.levelAbove1);
    EXPECT_TRUE(featureFlags({}, 0, 2).levelAbove1);
    EXPECT_TRUE(level1.always);
}

TEST(FeatureWords, ReopenModeIsExactAndCaseSensitive)
{
    // Each array is argv-style with the program name first, and only an argv[1] of exactly
    // "Reopen" counts.
    const char* reopen[] = {"kestrix-tools", "Reopen"};
    const char* lower[] = {"kestrix-tools", "reopen"};
    const char* longer[] = {"kestrix-tools", "Reopen2"};
    const char* none[] = {"kestrix-tools"};
    EXPECT_TRUE(isReopenMode(2, reopen));
    EXPECT_FALSE(isReopenMode(2, lower));
    EXPECT_FALSE(isReopenMode(2, longer));
    EXPECT_FALSE(isReopenMode(1, none));
    // A lowercase reopen word sets no feature flag.
    EXPECT_FALSE(featureFlags({QStringLiteral("reopen")}, 0, 0).zvlog);
}
