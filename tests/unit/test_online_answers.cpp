// Versions, update answers and the firmware directory page: values written by hand from the
// version rules and from directory pages as the maker's site serves them.
#include "online/FirmwareListing.h"
#include "online/ToolsVersion.h"
#include "online/VersionAnswer.h"

#include <gtest/gtest.h>

// Each pair must order strictly both ways and differ. A missing revision sits below -r2, a leading
// V is ignored, and parts compare as numbers, not text (1.9 < 1.10). The last pair reaches
// 4294967295, the top of the unsigned 32-bit range.
TEST(ToolsVersion, ComparesNumbersAndRevisionsUnsigned)
{
    struct Case
    {
        const char* lower;
        const char* higher;
    };
    const Case cases[] = {
        {"1.0.0.8-r2", "1.0.0.8-r3"},
        {"1.0.0.8", "1.0.0.8-r2"},
        {"1.9.9.9", "2.0.0.1"},
        {"1.9.0.0", "1.10.0.0"},
        {"V2.3.0.3", "V2.3.0.4"},
        {"2.3.0.3-r9", "2.3.1.0"},
        {"4294967294.0.0.0", "4294967295.0.0.0"},
    };
    for (const Case& c : cases) {
        const ToolsVersion lower{QString::fromLatin1(c.lower)};
        const ToolsVersion higher{QString::fromLatin1(c.higher)};
        ASSERT_TRUE(lower.isValid() && higher.isValid()) << c.lower << " " << c.higher;
        EXPECT_TRUE(lower < higher) << c.lower << " < " << c.higher;
        EXPECT_TRUE(higher > lower) << c.higher << " > " << c.lower;
        EXPECT_FALSE(higher < lower) << c.higher << " < " << c.lower;
        EXPECT_NE(lower, higher);
    }
    // The V prefix and a zero revision both drop out, so these two versions compare equal.
    EXPECT_EQ(ToolsVersion(QStringLiteral("V1.0.0.8-r0")), ToolsVersion(QStringLiteral("1.0.0.8")));
}

TEST(ToolsVersion, ParsesAndPrints)
{
    const struct
    {
        const char* text;
        // An empty expected print means the text must not parse.
        const char* printed; // empty: invalid
    } cases[] = {
        {"Kestrix Tools V2.3.0.3-r12 (beta)", "2.3.0.3-r12"},
        {"1.0.0.8-r0", "1.0.0.8"},
        {"1.0.0.8", "1.0.0.8"},
        {"007.1.2.3", "7.1.2.3"},
        {"1.2.3", ""},
        {"a.b.c.d", ""},
        {"", ""},
        {"1.2.3.4294967296", ""},
    };
    for (const auto& c : cases) {
        const ToolsVersion version{QString::fromLatin1(c.text)};
        // *c.printed != 0 tests for a non-empty expected print, tying validity to whether any
        // printed form is expected.
        EXPECT_EQ(version.isValid(), *c.printed != 0) << c.text;
        EXPECT_EQ(version.toString().toStdString(), c.printed) << c.text;
    }
}

// Each ignored row breaks one condition for an offer: status 200, a JSON object, updateState as
// the number 1 rather than the string "1", a parseable softversion, and that version being above
// own, where equal and lower both fail.
TEST(VersionAnswer, OnlyAGoodNewerAnswerOffersAnUpdate)
{
    const ToolsVersion own(QStringLiteral("V2.3.0.3"));
    const struct
    {
        int status;
        const char* body;
    } ignored[] = {
        {500, R"({"updateState":1,"softversion":"9.0.0.0"})"},
        {404, "<html>not found</html>"},
        {200, "<html>error</html>"},
        {200, R"(["updateState",1])"},
        {200, R"({"updateState":0,"softversion":"9.0.0.0"})"},
        {200, R"({"updateState":1,"softversion":"junk"})"},
        {200, R"({"updateState":1,"softversion":"2.3.0.3"})"},
        {200, R"({"updateState":1,"softversion":"2.2.9.9-r7"})"},
        {200, R"({"updateState":"1","softversion":"9.0.0.0"})"},
        {200, ""},
    };
    for (const auto& c : ignored)
        EXPECT_FALSE(parseVersionAnswer(c.status, c.body, own).newer) << c.status << " " << c.body;

    const VersionAnswer offered = parseVersionAnswer(
        200,
        R"({"updateState":1,"softversion":"2.3.0.3-r1","url":"https://www.kestrix.com/tools.zip","description":"<b>2026-12-01</b>"})",
        own);
    ASSERT_TRUE(offered.newer);
    EXPECT_EQ(offered.info.softversion, QStringLiteral("2.3.0.3-r1"));
    EXPECT_EQ(offered.info.url, QUrl(QStringLiteral("https://www.kestrix.com/tools.zip")));
    EXPECT_EQ(offered.info.description, QStringLiteral("<b>2026-12-01</b>"));

    // An unusable url drops only the url and not the offer. newer stays true while info.url is
    // empty, for a script, file or ftp scheme as much as for unparseable text.
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "ftp://host/x", "not a url"}) {
        const QByteArray body =
            R"({"updateState":1,"softversion":"9.0.0.0","url":")" + QByteArray(url) + "\"}";
        const VersionAnswer answer = parseVersionAnswer(200, body, own);
        EXPECT_TRUE(answer.newer) << url;
        EXPECT_TRUE(answer.info.url.isEmpty()) << url;
    }
}

TEST(FirmwareListing, TakesZipLinksOfTheSiteAndRefusesOthers)
{
    const QUrl site(QStringLiteral("https://www.kestrix.com/DownloadFile/Firmware/"));
    const QByteArray page =
        "<html><body><pre><A HREF=\"/DownloadFile/\">[To Parent Directory]</A><br>"
        " 12/1/2026 <A HREF=\"/DownloadFile/Firmware/IPC_K3_V5.2.1.zip\">IPC_K3_V5.2.1.zip</A><br>"
        " 12/1/2026 <a href=\"/DownloadFile/Firmware/NVR%20N16%20V4.zip\">NVR N16 V4.zip</a><br>"
        " <A HREF=\"/DownloadFile/Firmware/readme.txt\">readme.txt</A><br>"
        " <A HREF=\"../x.zip\">../x.zip</A><br>"
        " <A HREF=\"/DownloadFile/Firmware/%2e%2e/y.zip\">y.zip</A><br>"
        " <A HREF=\"/DownloadFile/Firmware/a%2Fb.zip\">a/b.zip</A><br>"
        " <A HREF=\"/DownloadFile/Firmware/a%5Cb.zip\">a\\b.zip</A><br>"
        " <A HREF=\"https://evil.example/IPC.zip\">IPC.zip</A><br>"
        " <A HREF=\"http://www.kestrix.com/DownloadFile/Firmware/IPC.zip\">IPC.zip</A><br>"
        " <A HREF=\"//evil.example/z.zip\">z.zip</A><br>"
        " <A HREF=\"/DownloadFile/Firmware/\">dir.zip</A><br>"
        "</pre></body></html>";
    // Of the twelve links, two survive: zip files on the same https host under the listing folder.
    // The refused list counts 8 of the other ten: climbing paths plain or encoded, encoded slash
    // or backslash, other or protocol-relative hosts, plain http, the folder link and the non-zip
    // file.
    const FirmwareListing listing = parseFirmwareListing(page, site);
    ASSERT_EQ(listing.entries.size(), 2);
    EXPECT_EQ(listing.entries[0].fileName, QStringLiteral("IPC_K3_V5.2.1.zip"));
    EXPECT_EQ(listing.entries[0].url,
              QUrl(QStringLiteral("https://www.kestrix.com/DownloadFile/Firmware/IPC_K3_V5.2.1.zip")));
    // fileName is percent-decoded (%20 becomes a space), and a lower-case href is taken like an
    // upper-case one.
    EXPECT_EQ(listing.entries[1].fileName, QStringLiteral("NVR N16 V4.zip"));
    EXPECT_EQ(listing.entries[1].text, QStringLiteral("NVR N16 V4.zip"));
    EXPECT_EQ(listing.refused.size(), 8) << listing.refused.join(QLatin1Char('\n')).toStdString();
}
