// The news banner and the version check against the stub server.
#include "online/DownloadManager.h"
#include "online/NewsBanner.h"
#include "online/VersionChecker.h"
#include "support/StubFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QUrlQuery>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString picturePath(int slot)
{
    return QStringLiteral("/kestrix_tool/newsPictures/%1.png").arg(slot);
}

class News : public StubFixture
{
protected:
    void SetUp() override
    {
        StubFixture::SetUp();
        for (int slot = 1; slot <= 5; ++slot)
            server.setRoute(picturePath(slot), "PNG picture " + QByteArray::number(slot), "image/png");
        folder = work.filePath(QStringLiteral("newsPictures"));
    }

    void writeConfig(const QString& name, const QByteArray& text)
    {
        ASSERT_TRUE(TestSupport::writeFile(folder + QLatin1Char('/') + name, text));
    }

    QStringList runManager(const QList<int>& slotsToFetch)
    {
        DownloadManager manager(&network, settings, folder);
        QStringList lines;
        int finished = 0;
        QObject::connect(&manager, &DownloadManager::logLine, &manager,
                         [&](const QString& line) { lines << line; });
        QObject::connect(&manager, &DownloadManager::finished, &manager, [&] { ++finished; });
        for (int slot : slotsToFetch)
            manager.append(server.baseUrl().resolved(QUrl(picturePath(slot))), slot);
        EXPECT_TRUE(waitUntil([&] { return finished > 0; }));
        EXPECT_EQ(finished, 1);
        return lines;
    }

    QNetworkAccessManager network;
    QString folder;
};

TEST_F(News, ThreePicturesInOneRunReplaceTheChangedSlots)
{
    writeConfig(QStringLiteral("webconfig.txt"),
                "[NEWS]\nPICTURE1=a\nPICTURE2=b\nPICTURE3=c\n[WEB]\nLINK1=https://x.example/1\n");
    writeConfig(QStringLiteral("localconfig.txt"), "[NEWS]\nPICTURE2=b\n");
    writeConfig(QStringLiteral("news_2.png"), "old picture 2");

    const QStringList lines = runManager({1, 2, 3});
    EXPECT_EQ(lines.filter(QStringLiteral("files downloaded successfully")),
              QStringList{QStringLiteral("3/3 files downloaded successfully\n")});
    QStringList order;
    for (const StubRequest& request : server.requests())
        order << QString::fromLatin1(request.target);
    EXPECT_EQ(order, (QStringList{picturePath(1), picturePath(2), picturePath(3)}));

    EXPECT_EQ(readAll(folder + QStringLiteral("/news_1.png")), QByteArray("PNG picture 1"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/news_2.png")), QByteArray("old picture 2"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/news_3.png")), QByteArray("PNG picture 3"));
    const NewsEntry first = readNewsEntry(folder + QStringLiteral("/localconfig.txt"), 1);
    EXPECT_EQ(first.picture, QStringLiteral("a"));
    EXPECT_EQ(first.link, QStringLiteral("https://x.example/1"));
    EXPECT_EQ(readNewsEntry(folder + QStringLiteral("/localconfig.txt"), 3).link, QStringLiteral("default"));
}

TEST_F(News, ARedirectOrErrorKeepsTheOldPicturesAndEntries)
{
    const struct
    {
        const char* name;
        StubFaults faults;
    } cases[] = {
        {"404",
         [] {
             StubFaults f;
             f.status = 404;
             return f;
         }()},
        {"302 to plain HTTP", StubFaults()},
        {"HTML page instead of a picture, status 500",
         [] {
             StubFaults f;
             f.status = 500;
             f.htmlError = true;
             return f;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(QStringLiteral("webconfig.txt"), "[NEWS]\nPICTURE1=new\nPICTURE2=new\n");
        writeConfig(QStringLiteral("localconfig.txt"), "[NEWS]\nPICTURE1=old\nPICTURE2=old\n");
        writeConfig(QStringLiteral("news_1.png"), "old picture 1");
        writeConfig(QStringLiteral("news_2.png"), "old picture 2");
        StubFaults faults = c.faults;
        if (QByteArray(c.name).startsWith("302"))
            faults.redirectTo = server.plainBaseUrl().resolved(QUrl(picturePath(1))).toString();
        server.setFaults(picturePath(1), faults);

        const QStringList lines = runManager({1, 2});
        EXPECT_TRUE(lines.contains(QStringLiteral("1/2 files downloaded successfully\n")));
        EXPECT_EQ(readAll(folder + QStringLiteral("/news_1.png")), QByteArray("old picture 1"));
        EXPECT_EQ(readAll(folder + QStringLiteral("/news_2.png")), QByteArray("old picture 2"));
        EXPECT_EQ(readNewsEntry(folder + QStringLiteral("/localconfig.txt"), 1).picture,
                  QStringLiteral("old"));
        server.clearFaults();
    }
}

TEST_F(News, BannerFetchesTheDescriptionThenThePicturesAndKeepsItOnFailure)
{
    const QByteArray description = "[NEWS]\nPICTURE1=p1\nPICTURE4=p4\n[WEB]\nLINK1=https://news.example/1\n"
                                   "LINK4=javascript:alert(1)\n";
    server.setRoute(QStringLiteral("/kestrix_tool/newsPictures/webconfig.txt"), description, "text/plain");
    NewsBanner banner(&network, settings, folder);
    int runs = 0;
    QObject::connect(&banner, &NewsBanner::runFinished, &banner, [&] { ++runs; });
    banner.start();
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    // No local description: every slot whose remote entry differs from "default" is fetched.
    EXPECT_EQ(server.requests().size(), 3);
    const QList<NewsBanner::Item> items = banner.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].link, QUrl(QStringLiteral("https://news.example/1")));
    EXPECT_EQ(items[1].link, settings.website); // not an http(s) link
    EXPECT_EQ(readAll(items[1].picture), QByteArray("PNG picture 4"));

    StubFaults broken;
    broken.status = 500;
    server.setFaults(QStringLiteral("/kestrix_tool/newsPictures/webconfig.txt"), broken);
    server.clearLog();
    banner.start();
    ASSERT_TRUE(waitUntil([&] { return runs == 2; }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(readAll(folder + QStringLiteral("/webconfig.txt")), description);
    EXPECT_EQ(banner.items().size(), 2);
}

TEST_F(News, VersionCheckAsksWithItsParametersAndTrustsOnlyItsCa)
{
    server.setRoute(
        QStringLiteral("/version"),
        R"({"updateState":1,"softversion":"V2.3.0.4","url":"https://www.kestrix.com/t.zip","description":"soon"})",
        "application/json");
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        if (!trusted)
            settings.extraCaFile = untrustedCa();
        // A manager of its own: one that already spoke to the stub may resume that TLS session.
        QNetworkAccessManager fresh;
        VersionChecker checker(&fresh, settings, QStringLiteral("V2.3.0.3"));
        QList<CmsInfo> offers;
        int checks = 0;
        bool lastOk = false;
        QObject::connect(&checker, &VersionChecker::newerVersion, &checker,
                         [&](const CmsInfo& info, bool manual) {
                             EXPECT_TRUE(manual);
                             offers << info;
                         });
        QObject::connect(&checker, &VersionChecker::checked, &checker, [&](bool ok, bool) {
            lastOk = ok;
            ++checks;
        });
        server.clearLog();
        checker.check(true);
        ASSERT_TRUE(waitUntil([&] { return checks == 1; }));
        EXPECT_EQ(lastOk, trusted);
        EXPECT_EQ(offers.size(), trusted ? 1 : 0);
        if (trusted) {
            EXPECT_EQ(offers[0].softversion, QStringLiteral("V2.3.0.4"));
            ASSERT_EQ(server.requests().size(), 1);
            EXPECT_EQ(server.requests()[0].target,
                      QByteArray("/version?platform=linux&softversion=V2.3.0.3&apptype=4&AIType=0"));
        }
    }
}

} // namespace
