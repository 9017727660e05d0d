// Runs the online commands of kestrix-cli as a user would, against the stub server.
#include "support/StubFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// exitCode stays -1 when the command outlives the wait or ends by a crash rather than a normal
// exit.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

class OnlineCli : public StubFixture
{
protected:
    // Runs the built command-line binary with its home under the fixture's work folder, the stub's
    // base URL as server and the fixture's CA file. Its state and traffic stay inside the test.
    CliRun run(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTRIX_HOME"), work.filePath(QStringLiteral("home")));
        // Now and then OpenSSL's per-thread state of Qt's network threads is still held when the leak
        // check runs at exit; the command's own objects are checked by the in-process tests.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        process.setProcessEnvironment(env);
        process.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
                      args + QStringList{QStringLiteral("--server"), server.baseUrl().toString(),
                                         QStringLiteral("--ca-file"), settings.extraCaFile});
        // The stub answers from this process's event loop while the command runs.
        CliRun result;
        // After 60 s without the process ending, the result goes back with exitCode -1 and no
        // output read.
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
};

TEST_F(OnlineCli, VersionCheckReportsTheOfferAsJson)
{
    server.setRoute(
        QStringLiteral("/version"),
        R"({"updateState":1,"softversion":"99.0.0.1-r2","url":"https://www.kestrix.com/t.zip","description":"2026-12-01"})",
        "application/json");
    // With --json, stdout is a single JSON object whose updateAvailable, softversion and url
    // fields mirror the stub's answer.
    const CliRun offered = run({QStringLiteral("version-check"), QStringLiteral("--json")});
    ASSERT_EQ(offered.exitCode, 0) << offered.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(offered.out).object();
    EXPECT_TRUE(object.value(QStringLiteral("updateAvailable")).toBool());
    EXPECT_EQ(object.value(QStringLiteral("softversion")).toString(), QStringLiteral("99.0.0.1-r2"));
    EXPECT_EQ(object.value(QStringLiteral("url")).toString(),
              QStringLiteral("https://www.kestrix.com/t.zip"));

    StubFaults down;
    down.status = 503;
    server.setFaults(QStringLiteral("/version"), down);
    // A 503 from the server ends with exit code 1, while an unexpected extra argument is a usage
    // error with code 2.
    EXPECT_EQ(run({QStringLiteral("version-check")}).exitCode, 1);
    EXPECT_EQ(run({QStringLiteral("version-check"), QStringLiteral("extra")}).exitCode, 2);
}

TEST_F(OnlineCli, FirmwareDownloadResumesAfterABrokenConnection)
{
    // 2 MiB + 17 bytes. The i >> 9 term shifts the pattern every 512 bytes, so bytes resumed at a
    // wrong offset would not match the body.
    QByteArray body(2 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 31 + (i >> 9)) & 0xff);
    const QString path = QStringLiteral("/DownloadFile/Firmware/NVR_N16.zip");
    server.setRoute(path, body);
    // The listing offers one valid link and one climbing link. The list command prints only the
    // valid one and names the other on stderr.
    server.setRoute(QStringLiteral("/DownloadFile/Firmware/"),
                    "<pre><A HREF=\"/DownloadFile/Firmware/NVR_N16.zip\">NVR_N16.zip</A><br>"
                    "<A HREF=\"../../etc/evil.zip\">../../etc/evil.zip</A></pre>",
                    "text/html");
    const QString folder = work.filePath(QStringLiteral("firmware"));

    const CliRun listed = run({QStringLiteral("firmware"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(listed.out).array();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("NVR_N16.zip"));
    EXPECT_TRUE(listed.err.contains(QStringLiteral("../../etc/evil.zip")));

    StubFaults cut;
    // The stub cuts the body after 700,000 bytes. The failed run leaves nothing under the final
    // file name, only the partial bytes.
    cut.cutAfter = 700000;
    server.setFaults(path, cut);
    const QStringList download{QStringLiteral("firmware"), QStringLiteral("download"),
                               QStringLiteral("NVR_N16.zip"), QStringLiteral("--to"), folder};
    EXPECT_EQ(run(download).exitCode, 1);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/NVR_N16.zip")));

    server.clearFaults();
    server.clearLog();
    const CliRun resumed = run(download);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    const QList<StubRequest> requests = server.requestsFor(path);
    ASSERT_EQ(requests.size(), 1);
    // The second run sends exactly one request for the file, ranged from byte 700,000. The kept
    // bytes were continued rather than fetched again, and the joined file equals the body.
    EXPECT_EQ(requests[0].headers.value("range"), QByteArray("bytes=700000-"));
    QFile file(folder + QStringLiteral("/NVR_N16.zip"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == body);

    // An unknown file name fails with 1, and an unknown firmware subcommand is a usage error with
    // code 2.
    EXPECT_EQ(run({QStringLiteral("firmware"), QStringLiteral("download"), QStringLiteral("missing.zip"),
                   QStringLiteral("--to"), folder})
                  .exitCode,
              1);
    EXPECT_EQ(run({QStringLiteral("firmware"), QStringLiteral("fetch")}).exitCode, 2);
}

} // namespace
