// Firmware downloads against the stub server: whatever the server does, the file on disk is either the
// exact file or not there, and a partial file is only ever continued at its own end.
#include "base/Clock.h"
#include "online/FirmwareDownloadManage.h"
#include "online/StallWatch.h"
#include "support/StubFixture.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>

namespace {

const QString kPath = QStringLiteral("/DownloadFile/Firmware/IPC_K3.zip");
// 3 × 1,048,576 + 123 = 3,145,851 bytes, so the tail after the 1 MiB cut point is not a whole
// number of mebibytes.
constexpr int kFileSize = 3 * 1024 * 1024 + 123;

// Byte i is (7i + i/251 + salt) mod 256. The i/251 term keeps the pattern from repeating every 256
// bytes, and another salt gives different bytes at the same offsets, as an older build would.
QByteArray firmwareBytes(char salt)
{
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251 + salt) & 0xff);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing file reads as an empty array, so a missing and an empty partial file compare
    // alike.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Download : public StubFixture
{
protected:
    // Each call resets the body, the route and the target name. The certificate test calls it
    // again per case to start each case from this state.
    void SetUp() override
    {
        StubFixture::SetUp();
        body = firmwareBytes(1);
        server.setRoute(kPath, body);
        target = work.filePath(QStringLiteral("IPC_K3.zip"));
    }

    struct Outcome
    {
        int result = 1;
        QString error;
    };

    // The slot is connected before downloadFile so no finish can be missed. downloadFile must
    // accept the request, and the real result comes later through signalReplyFinished. result
    // keeps 1 if no signal arrives before the wait ends.
    Outcome run(FirmwareDownloadManage& download)
    {
        Outcome outcome;
        bool done = false;
        QObject::connect(&download, &FirmwareDownloadManage::signalReplyFinished, &download,
                         [&](int result, const QString& error) {
                             outcome = {result, error};
                             done = true;
                         });
        EXPECT_EQ(download.downloadFile(url(), target), FirmwareDownloadManage::Success);
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return outcome;
    }

    Outcome run()
    {
        FirmwareDownloadManage download(&network, settings);
        return run(download);
    }

    QByteArray currentEtag() const
    {
        // The test takes the stub's ETag to be the first 16 hex digits of the body's SHA-1, in
        // quotes. It writes this as the validator of a partial file and expects it back in
        // If-Range.
        return '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(16) + '"';
    }

    QUrl url() const { return server.baseUrl().resolved(QUrl(kPath)); }
    // Taking the partial file's name from FirmwareDownloadManage keeps the test on the same file
    // the code writes.
    QString partial() const { return FirmwareDownloadManage::partialPath(target); }

    QNetworkAccessManager network;
    QByteArray body;
    QString target;
};

TEST_F(Download, WholeFileThenResumeFromOneMebibyte)
{
    const Outcome first = run();
    ASSERT_EQ(first.result, FirmwareDownloadManage::Success) << first.error.toStdString();
    EXPECT_EQ(readAll(target), body);
    EXPECT_FALSE(QFile::exists(partial()));

    // A partial file of 1,048,576 bytes left by an earlier, interrupted run.
    QFile::remove(target);
    const Outcome cut = [&] {
        StubFaults faults;
        faults.cutAfter = 1048576;
        server.setFaults(kPath, faults);
        return run();
    }();
    EXPECT_EQ(cut.result, FirmwareDownloadManage::Failed);
    EXPECT_FALSE(QFile::exists(target));
    // The cut run leaves exactly the first 1,048,576 bytes in the partial file and nothing under
    // the target name.
    ASSERT_EQ(readAll(partial()), body.left(1048576));

    server.clearFaults();
    server.clearLog();
    const Outcome resumed = run();
    ASSERT_EQ(resumed.result, FirmwareDownloadManage::Success) << resumed.error.toStdString();
    const QList<StubRequest> requests = server.requestsFor(kPath);
    ASSERT_EQ(requests.size(), 1);
    // The resume asks for bytes=1048576- guarded by If-Range with the current ETag. The server may
    // send only the tail while the file is unchanged.
    EXPECT_EQ(requests[0].headers.value("range"), QByteArray("bytes=1048576-"));
    EXPECT_EQ(requests[0].headers.value("if-range"), currentEtag());
    EXPECT_EQ(readAll(target), body);
    EXPECT_FALSE(QFile::exists(partial()));
}

TEST_F(Download, MisbehavingServerNeverCorruptsTheFile)
{
    const QByteArray stale = firmwareBytes(9).left(1048576); // bytes of an older build of the file
    enum Expect
    {
        Exact,
        NothingWritten
    };
    // In Exact cases the right file must appear although the partial cannot be continued: the
    // server ignores the range, the ETag changed, or the partial is longer than the file.
    // NothingWritten cases must fail, leave no target and keep the partial bytes unchanged.
    const struct
    {
        const char* name;
        std::function<void(StubFaults&)> fault;
        QByteArray partialBytes;
        Expect expect;
    } cases[] = {
        {"200 to a range request", [](StubFaults& f) { f.ignoreRange = true; }, body.left(1048576), Exact},
        {"ETag changed", [](StubFaults& f) { f.changeEtag = true; }, body.left(1048576), Exact},
        {"partial beyond the end (416)", [](StubFaults&) {}, body + "extra", Exact},
        {"404", [](StubFaults& f) { f.status = 404; }, body.left(1048576), NothingWritten},
        {"503 error page", [](StubFaults& f) { f.status = 503; }, body.left(1048576), NothingWritten},
        {"404 without a partial file", [](StubFaults& f) { f.status = 404; }, QByteArray(), NothingWritten},
    };
    // Unknown bytes without a validator are not continued.
    {
        // The check is on the last logged request, which must carry no Range header at all.
        ASSERT_TRUE(TestSupport::writeFile(partial(), stale));
        const Outcome outcome = run();
        EXPECT_EQ(outcome.result, FirmwareDownloadManage::Success);
        EXPECT_TRUE(readAll(target) == body);
        EXPECT_FALSE(server.requestsFor(kPath).constLast().headers.contains("range"));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no target, partial or validator file and no faults left from the
        // previous case.
        QFile::remove(target);
        QFile::remove(partial());
        QFile::remove(FirmwareDownloadManage::validatorPath(target));
        server.clearFaults();
        StubFaults faults;
        c.fault(faults);
        server.setFaults(kPath, faults);
        // Bytes of an older build carry that build's ETag: the server must not continue them.
        const bool olderBuild = QByteArray(c.name) == "ETag changed";
        if (!c.partialBytes.isEmpty()) {
            QFile file(partial());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // For the changed-ETag case the stale bytes go with a validator that no longer
            // matches, so they must be replaced by a full download.
            file.write(olderBuild ? stale : c.partialBytes);
            QFile validator(FirmwareDownloadManage::validatorPath(target));
            ASSERT_TRUE(validator.open(QIODevice::WriteOnly));
            validator.write(olderBuild ? QByteArray("\"older-build\"") : currentEtag());
        }
        const Outcome outcome = run();
        if (c.expect == Exact) {
            EXPECT_EQ(outcome.result, FirmwareDownloadManage::Success) << outcome.error.toStdString();
            EXPECT_TRUE(readAll(target) == body);
        } else {
            EXPECT_EQ(outcome.result, FirmwareDownloadManage::Failed);
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_EQ(readAll(partial()), c.partialBytes);
        }
    }
}

TEST_F(Download, RefusesUntrustedCertificatesPlainRedirectsAndOversizedFiles)
{
    const struct
    {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"untrusted CA", [this] { settings.extraCaFile = untrustedCa(); }},
        {"redirect to plain HTTP",
         [this] {
             StubFaults faults;
             faults.redirectTo = server.plainBaseUrl().resolved(QUrl(kPath)).toString();
             server.setFaults(kPath, faults);
         }},
        {"larger than the cap", [this] { settings.maxDownloadBytes = kFileSize - 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        const Outcome outcome = run();
        EXPECT_EQ(outcome.result, FirmwareDownloadManage::Failed);
        EXPECT_FALSE(QFile::exists(target));
        // QFile::size returns 0 for a missing file, so this accepts either no partial file or an
        // empty one.
        EXPECT_LE(QFile(partial()).size(), 0);
        server.clearFaults();
    }
}

TEST_F(Download, StallEndsTheDownloadAndKeepsTheBytesForAResume)
{
    StubFaults faults;
    // The stub stops sending after 64 KiB, so only the stall watch can end this download.
    faults.stallAfter = 65536;
    server.setFaults(kPath, faults);
    ManualClock clock;
    // ManualClock replaces real time, so the stall limit is crossed by advance() rather than by
    // waiting.
    FirmwareDownloadManage download(&network, settings, clock);
    qint64 received = 0;
    QObject::connect(&download, &FirmwareDownloadManage::signalDownloadProcess, &download,
                     [&](qint64 bytes, qint64 total) {
                         received = bytes;
                         EXPECT_EQ(total, kFileSize);
                     });
    bool done = false;
    int result = 1;
    QObject::connect(&download, &FirmwareDownloadManage::signalReplyFinished, &download,
                     [&](int r, const QString&) {
                         result = r;
                         done = true;
                     });
    ASSERT_EQ(download.downloadFile(url(), target), FirmwareDownloadManage::Success);
    // Waits until both the progress signal and the partial file show 65,536 bytes, so the later
    // resume starts from a known offset.
    ASSERT_TRUE(waitUntil([&] { return received == 65536 && QFile(partial()).size() == 65536; }))
        << received << " " << QFile(partial()).size();

    // Another download of the same file is refused while this one runs.
    FirmwareDownloadManage second(&network, settings);
    EXPECT_EQ(second.downloadFile(url(), target), FirmwareDownloadManage::Busy);

    // One millisecond short of stallTimeoutMs keeps the download running. The next check, at
    // exactly the limit, ends it.
    clock.advance(settings.stallTimeoutMs - 1);
    download.stallWatch()->check();
    EXPECT_FALSE(done);
    clock.advance(1);
    download.stallWatch()->check();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(result, FirmwareDownloadManage::Failed);
    EXPECT_EQ(readAll(partial()), body.left(65536));

    server.clearFaults();
    // The manager refused earlier as Busy is accepted once the first has finished, and it
    // completes the exact file.
    const Outcome resumed = run(second);
    EXPECT_EQ(resumed.result, FirmwareDownloadManage::Success);
    EXPECT_TRUE(readAll(target) == body);
}

} // namespace
