// The camera HTTP client and the CGI interface on the wire: request lines and headers checked against
// texts written by hand from RFC 7616 and from the CGI route table, against a canned local server.
#include "sdk/DigestAuth.h"
#include "sdk/DigestSession.h"
#include "sdk/HttpClient.h"
#include "sdk/InfReply.h"
#include "sdk/MyHttpSdk.h"
#include "support/CannedHttpServer.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

namespace {

// RFC 7616 section 3.9.1.
const QByteArray kRfcChallenge =
    "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=%1, "
    "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
    "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"";
const QByteArray kRfcCnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";

QByteArray rfcChallenge(const QByteArray& algorithm)
{
    QByteArray text = kRfcChallenge;
    return text.replace("%1", algorithm);
}

// Splits a captured request into its head lines.
QList<QByteArray> headLines(const QByteArray& request)
{
    return request.left(request.indexOf("\r\n\r\n")).split('\n');
}

bool hasLine(const QByteArray& request, const QByteArray& line)
{
    for (const QByteArray& candidate : headLines(request)) {
        if (candidate.trimmed() == line)
            return true;
    }
    return false;
}

TEST(DigestAuth, ComputesTheRfcResponsesForMd5AndSha256)
{
    const struct
    {
        QByteArray algorithm;
        QByteArray response;
    } cases[] = {
        {"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
        {"SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
    };
    for (const auto& c : cases) {
        const DigestAuth::Challenge challenge = DigestAuth::parseChallenge(rfcChallenge(c.algorithm));
        ASSERT_TRUE(challenge.valid) << c.algorithm.constData();
        EXPECT_EQ(DigestAuth::response(challenge, "Mufasa", "Circle of Life", "GET", "/dir/index.html",
                                       kRfcCnonce, 1),
                  c.response)
            << c.algorithm.constData();
    }
    EXPECT_FALSE(DigestAuth::parseChallenge("Digest realm=\"r\", nonce=\"n\", algorithm=SHA-512-256").valid);
    EXPECT_FALSE(DigestAuth::parseChallenge("Basic realm=\"r\"").valid);
    EXPECT_FALSE(DigestAuth::parseChallenge("Digest realm=\"unterminated, nonce=\"n\"").valid);
}

TEST(HttpClient, SendsTheRfcDigestRequestLineAndHeader)
{
    CannedHttpServer server({CannedHttpServer::reply(200, "ok")});
    HttpClient client;
    const DigestAuth::Challenge challenge = DigestAuth::parseChallenge(rfcChallenge("SHA-256"));
    HttpRequest request;
    request.url = server.origin() + "/dir/index.html";
    request.headers.append(qMakePair(QByteArray("Authorization"),
                                     DigestAuth::authorization(challenge, "Mufasa", "Circle of Life", "GET",
                                                               "/dir/index.html", kRfcCnonce, 1)));
    const HttpResponse response = client.perform(request);
    ASSERT_TRUE(response.ok()) << httpErrorText(response.error);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray sent = server.requests().first();
    EXPECT_EQ(headLines(sent).first().trimmed(), "GET /dir/index.html HTTP/1.1");
    EXPECT_TRUE(hasLine(sent,
                        "Authorization: Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
                        "uri=\"/dir/index.html\", algorithm=SHA-256, "
                        "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", nc=00000001, "
                        "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", qop=auth, "
                        "response=\"753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1\", "
                        "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""))
        << sent.constData();
}

TEST(HttpClient, RefusesCredentialsInTheUrlAndCapsTheReply)
{
    HttpClient client;
    HttpRequest withUser;
    withUser.url = "http://admin:secret@127.0.0.1:9/";
    EXPECT_EQ(client.perform(withUser).error, HttpResponse::Error::BadRequest);

    CannedHttpServer server({CannedHttpServer::reply(200, QByteArray(300000, 'x'))});
    HttpRequest request;
    request.url = server.origin() + "/big";
    request.maxReplyBytes = 100000;
    EXPECT_EQ(client.perform(request).error, HttpResponse::Error::TooLarge);
}

TEST(DigestSession, LearnsTheNonceWithoutTheBodyAndSendsTheBodyOnce)
{
    const QByteArray challenge = "WWW-Authenticate: " + rfcChallenge("SHA-256") + "\r\n";
    CannedHttpServer server(
        {CannedHttpServer::reply(401, "", challenge), CannedHttpServer::reply(200, "{}")});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.bin"));
    const QByteArray firmware(200000, 'f');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(firmware);
    }
    HttpClient client;
    DigestSession session(client, server.origin(), "Mufasa", "Circle of Life", "/probe");
    HttpRequest upload;
    upload.method = "POST";
    upload.url = "/upgrade";
    upload.bodyFile = path;
    const HttpResponse response = session.send(upload);
    ASSERT_TRUE(response.ok()) << httpErrorText(response.error);
    EXPECT_EQ(response.status, 200);
    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(headLines(requests[0]).first().trimmed(), "GET /probe HTTP/1.1");
    EXPECT_FALSE(requests[0].toLower().contains("authorization"));
    EXPECT_EQ(headLines(requests[1]).first().trimmed(), "POST /upgrade HTTP/1.1");
    EXPECT_TRUE(requests[1].contains("Authorization: Digest username=\"Mufasa\""));
    EXPECT_TRUE(hasLine(requests[1], "Expect: 100-continue"));
    EXPECT_EQ(requests[1].mid(requests[1].indexOf("\r\n\r\n") + 4), firmware);
}

TEST(InfReply, KeepsOnlyLinesOfOneKeyAndOneValue)
{
    const QMap<QString, QString> values = InfReply::parse("a=b=c\r\nfisheye_mount=2\r\nnoequals\r\n");
    EXPECT_EQ(values, (QMap<QString, QString>{{QStringLiteral("fisheye_mount"), QStringLiteral("2")}}));
    int mount = -1;
    int display = -1;
    EXPECT_TRUE(InfReply::parseFisheyeMode("fishmount=3\r\nfishdisplay=1\r\n", mount, display));
    EXPECT_EQ(mount, 3);
    EXPECT_EQ(display, 1);
    EXPECT_FALSE(InfReply::parseFisheyeMode("fishmount=3\nfishdisplay=1", mount, display));
}

TEST(MyHttpSdk, SendsTheCgiRoutesWithAHeaderAndOneValuePerParameter)
{
    CannedHttpServer server({CannedHttpServer::reply(200, "fisheye_mount=2\r\n"),
                             CannedHttpServer::reply(200, "OK"),
                             CannedHttpServer::reply(200, "{\"result\":0}")});
    HttpClient client;
    const MyHttpSdk sdk(client);
    const QString password = QStringLiteral("p@x/y:z#");
    QString mount;
    EXPECT_TRUE(sdk.getFisheyeMount(QStringLiteral("admin"), password, QStringLiteral("127.0.0.1"),
                                    server.port(), mount)
                    .ok());
    EXPECT_EQ(mount, QStringLiteral("2"));
    EXPECT_TRUE(sdk.setFisheyeOsd(QStringLiteral("admin"), password, QStringLiteral("127.0.0.1"),
                                  server.port(),
                                  {{QStringLiteral("imaging_settings_osd_text_string"),
                                    QStringLiteral("a&action=set.system.reset")}})
                    .ok());
    EXPECT_TRUE(
        sdk.setVideoGeneral(QStringLiteral("admin"), password, QStringLiteral("127.0.0.1"), server.port(), {})
            .ok());

    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(headLines(requests[0]).first().trimmed(),
              "GET /cgi-bin/viewer/viewer.cgi?action=get.fishmount&format=inf HTTP/1.1");
    EXPECT_EQ(headLines(requests[1]).first().trimmed(),
              "GET /cgi-bin/operator/operator.cgi?action=set.fishvideo.advanced&"
              "imaging_settings_osd_text_string=a%26action%3Dset.system.reset HTTP/1.1");
    for (const QByteArray& request : requests.mid(0, 2)) {
        EXPECT_TRUE(hasLine(request, "Host: 127.0.0.1:" + QByteArray::number(server.port())));
        EXPECT_TRUE(hasLine(request, "Authorization: Basic YWRtaW46cEB4L3k6eiM="));
        EXPECT_TRUE(hasLine(request, "User-Agent: Kestrix Tools"));
        EXPECT_TRUE(hasLine(request, "Connection: Keep-Alive"));
        EXPECT_FALSE(headLines(request).first().contains("p@x"));
    }
    EXPECT_EQ(headLines(requests[2]).first().trimmed(),
              "POST /cgi-bin/operator/operator.cgi?action=set.video.general&format=json HTTP/1.1");
    EXPECT_TRUE(hasLine(requests[2], "Host: 127.0.0.1:" + QByteArray::number(server.port())));
    EXPECT_TRUE(hasLine(requests[2], "Content-Type: application/json"));
    EXPECT_TRUE(hasLine(requests[2], "Authorization: Basic YWRtaW46cEB4L3k6eiM="));
    EXPECT_TRUE(requests[2].endsWith("\r\n\r\n{\"streamList\":{}}"));
}

TEST(MyHttpSdk, AppliesTheStatusRulesOfBothRoutines)
{
    using Outcome = HttpSdkReply::Outcome;
    const struct
    {
        int status;
        QByteArray body;
        Outcome plain;
        Outcome header;
    } cases[] = {
        {200, "x=1", Outcome::Ok, Outcome::Ok},
        {301, "moved", Outcome::Ok, Outcome::Empty},
        {404, "404 Not Found", Outcome::Empty, Outcome::Empty},
        {200, "<h1>403 Forbidden</h1>", Outcome::Ok, Outcome::Empty},
        {401, "", Outcome::WrongPassword, Outcome::WrongPassword},
        {200, "<html>401 Unauthorized</html>", Outcome::WrongPassword, Outcome::WrongPassword},
    };
    HttpClient client;
    const MyHttpSdk sdk(client);
    for (const auto& c : cases) {
        CannedHttpServer server(
            {CannedHttpServer::reply(c.status, c.body), CannedHttpServer::reply(c.status, c.body)});
        const HttpSdkReply plain = sdk.getData(QStringLiteral("admin"), QStringLiteral("pw"),
                                               QStringLiteral("127.0.0.1"), server.port(), "/a");
        const HttpSdkReply header = sdk.getDataWithHeaders(server.origin() + "/b", QJsonObject{});
        EXPECT_EQ(plain.outcome, c.plain) << c.status << ' ' << c.body.constData();
        EXPECT_EQ(header.outcome, c.header) << c.status << ' ' << c.body.constData();
        if (plain.ok())
            EXPECT_EQ(plain.body, c.body);
    }
}

// A camera that accepts the connection and says nothing: empty after 5 s (plain) and 6 s (headers).
TEST(MyHttpSdk, GivesUpOnASilentCameraAfterItsTimeOut)
{
    const struct
    {
        bool headerForm;
        qint64 timeoutMs;
    } cases[] = {{false, 5000}, {true, 6000}};
    for (const auto& c : cases) {
        ManualClock clock;
        HttpClient client(clock);
        const MyHttpSdk sdk(client);
        CannedHttpServer server({QByteArray()});
        std::future<HttpSdkReply> reply = std::async(std::launch::async, [&] {
            return c.headerForm ? sdk.getDataWithHeaders(server.origin() + "/x", QJsonObject{})
                                : sdk.getData(QStringLiteral("admin"), QStringLiteral("pw"),
                                              QStringLiteral("127.0.0.1"), server.port(), "/x");
        });
        // Wait until the request is at the camera, then let time pass.
        for (int i = 0; i < 500 && server.requests().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server.requests().size(), 1);
        clock.advance(c.timeoutMs - 1);
        EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        clock.advance(1);
        ASSERT_EQ(reply.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const HttpSdkReply result = reply.get();
        EXPECT_EQ(result.outcome, HttpSdkReply::Outcome::Empty);
        EXPECT_TRUE(result.body.isEmpty());
    }
}

} // namespace
