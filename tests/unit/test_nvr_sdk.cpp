/*
 * Tests the SDK's C entry points. Texts too long for their buffers are refused before the library
 * is reached, the last error is kept per thread, and zvNvrFoldRun turns run outcomes into batch
 * result codes.
 */
#include "sdk/ZvNvrSdk.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

TEST(NvrSdkTest, TextsThatDoNotFitTheirBuffersAreRefusedNotCut)
{
    // With the setup torn down, a login that passes the length checks fails with
    // kZvNvrErrorNotInitialised, which tells it apart from a refused text.
    ZvNvrSdkSetup::destroy();
    // An address of 31 characters and a user or password of 255 fit; one more character in any of
    // them is refused, as the last three cases show.
    const std::string address(31, '1');
    const std::string user(255, 'u');
    struct Case
    {
        std::string address;
        std::string user;
        std::string password;
        int error;
    };
    const Case cases[] = {
        {address, user, std::string(255, 'p'), kZvNvrErrorNotInitialised}, // fits: reaches the library
        {address + "1", "admin", "pw", kZvNvrErrorTextTooLong},
        {address, user + "u", "pw", kZvNvrErrorTextTooLong},
        {address, "admin", std::string(256, 'p'), kZvNvrErrorTextTooLong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Zv_Nvr_Sdk_Login(c.address.c_str(), c.address.c_str(), 80, c.user.c_str(), c.password.c_str()),
            -1);
        EXPECT_EQ(Zv_Nvr_Sdk_GetLastError(), c.error) << c.address.size() << ' ' << c.user.size();
    }
}

TEST(NvrSdkTest, EachThreadReadsTheErrorOfItsOwnLogin)
{
    ZvNvrSdkSetup::destroy();
    EXPECT_EQ(Zv_Nvr_Sdk_Login("198.18.0.150", "198.18.0.150", 80, "admin", "pw"), -1);
    int otherError = -1;
    std::thread other([&] {
        const std::string tooLong(40, '9');
        Zv_Nvr_Sdk_Login(tooLong.c_str(), tooLong.c_str(), 80, "admin", "pw");
        otherError = Zv_Nvr_Sdk_GetLastError();
    });
    other.join();
    EXPECT_EQ(otherError, kZvNvrErrorTextTooLong);
    // The other thread's refused login left this thread's error unchanged.
    EXPECT_EQ(Zv_Nvr_Sdk_GetLastError(), kZvNvrErrorNotInitialised);
}

TEST(NvrSdkTest, RunsFoldIntoTheBatchResultCodes)
{
    EXPECT_EQ(zvNvrFoldRun(-1, 3, 0), 32);
    EXPECT_EQ(zvNvrFoldRun(-1, 12, 0), 34);
    EXPECT_EQ(zvNvrFoldRun(-1, 1, 0), 34);
    EXPECT_EQ(zvNvrFoldRun(4, 0, 0), 0);
    EXPECT_EQ(zvNvrFoldRun(4, 0, -1), 31);
    EXPECT_EQ(Zv_Nvr_Sdk_RebootSystem(4), -1) << "a handle without a session reaches no recorder";
}

} // namespace
