// Live video from simulated cameras: the picture of the known test pattern through the camera
// library, a refused stream, and streams that stall or end being opened again.
#include "SimLanChild.h"
#include "sdk/LiveStream.h"
#include "sdk/RtspAddress.h"
#include "sdk/ZvIpcLivePlay.h"
#include "sdk/ZvIpcSdk.h"

#include <QImage>
#include <QMutex>
#include <QVector>
#include <atomic>
#include <functional>

namespace {

constexpr int kChildTimeoutMs = 120000;
const QString kPassword = QStringLiteral("p@x/y:z#");

QJsonObject camera(int index, const QJsonObject& rtsp)
{
    QJsonObject device = SimLanChild::camera(index, true, kPassword);
    QJsonObject sizes{{QStringLiteral("mainWidth"), 352},
                      {QStringLiteral("mainHeight"), 288},
                      {QStringLiteral("subWidth"), 176},
                      {QStringLiteral("subHeight"), 144}};
    for (auto it = rtsp.begin(); it != rtsp.end(); ++it)
        sizes.insert(it.key(), it.value());
    device.insert(QStringLiteral("rtsp"), sizes);
    return device;
}

int login(int index)
{
    const QByteArray address = QStringLiteral("198.18.0.%1").arg(100 + index).toLatin1();
    return Zv_Ipc_Login(address.constData(), address.constData(), 80, "admin", kPassword.toUtf8().constData(),
                        0);
}

// The last picture a stream delivered, copied on the stream's thread.
struct LastPicture
{
    QMutex mutex;
    QVector<unsigned char> rgb;
    int width = 0;
    int height = 0;
    std::atomic_int count{0};

    static void onPicture(int, int kind, const unsigned char* data, void*, int width, int height, void* user)
    {
        auto* self = static_cast<LastPicture*>(user);
        if (kind != kZvIpcPictureKind)
            return;
        QMutexLocker lock(&self->mutex);
        self->rgb = QVector<unsigned char>(data, data + std::size_t(width) * std::size_t(height) * 3);
        self->width = width;
        self->height = height;
        ++self->count;
    }
};

// GStreamer's SMPTE pattern: across the top two thirds, seven bars of full intensity from left to
// right: white, yellow, cyan, green, magenta, red, blue. Checked in the middle of each bar, a quarter
// down. Every channel is 0 or 255, so a quarter of the range either way still tells the bars apart and
// leaves room for the first key frame of a fresh encoder, which comes out coarse.
void expectColourBars(int width, int height, const std::function<QRgb(int x, int y)>& pixel)
{
    const QRgb bars[7] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                          qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};
    for (int bar = 0; bar < 7; ++bar) {
        const QRgb seen = pixel(width * (2 * bar + 1) / 14, height / 4);
        EXPECT_NEAR(qRed(seen), qRed(bars[bar]), 64) << "bar " << bar;
        EXPECT_NEAR(qGreen(seen), qGreen(bars[bar]), 64) << "bar " << bar;
        EXPECT_NEAR(qBlue(seen), qBlue(bars[bar]), 64) << "bar " << bar;
    }
}

void expectColourBars(LastPicture& picture, int width, int height)
{
    QMutexLocker lock(&picture.mutex);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    expectColourBars(width, height, [&](int x, int y) {
        const int offset = (y * width + x) * 3;
        return qRgb(picture.rgb[offset], picture.rgb[offset + 1], picture.rgb[offset + 2]);
    });
}

TestSupport::ProgramRun snapshot(const QStringList& args, const QByteArray& password)
{
    return TestSupport::runProgram(
        QStringLiteral("kestrix-cli"),
        QStringList{QStringLiteral("snapshot"), QStringLiteral("--mac"), SimLanChild::cameraMac(0)} + args +
            QStringList{QStringLiteral("--adapter"), SimLanChild::adapters().value(0),
                        QStringLiteral("--wait"), QStringLiteral("10")},
        password + '\n');
}

} // namespace

// Camera 0 streams H.264, camera 1 H.265; the main stream of one and the sub stream of the other.
TEST(LiveVideoOnLan, PlayShowsTheTestPatternAndStopEndsTheCallbacks)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(
            SimLanChild::fleet({camera(0, {}), camera(1, {{QStringLiteral("codec"), QStringLiteral("h265")}}),
                                camera(2, {{QStringLiteral("refuse"), true}})}),
            kChildTimeoutMs);
        return;
    }
    Zv_Sdk_Init();
    struct Case
    {
        int camera;
        unsigned char stream;
        int width;
        int height;
    } cases[] = {{0, 0, 352, 288}, {1, 1, 176, 144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        const int handle = login(c.camera);
        ASSERT_GE(handle, 0);
        LastPicture picture;
        unsigned char param[kZvIpcPlayParamSize] = {c.stream};
        ASSERT_GE(Zv_IpcClient_LivePlay(handle, param, &LastPicture::onPicture, &picture), 0);
        // A few pictures in, past the first key frame.
        EXPECT_TRUE(SimLanChild::waitFor([&] { return picture.count >= 5; }, 20000));
        expectColourBars(picture, c.width, c.height);
        EXPECT_EQ(Zv_IpcClient_StopLivePlay(handle), 0);
        const int delivered = picture.count;
        SimLanChild::waitFor([] { return false; }, 300);
        EXPECT_EQ(picture.count, delivered);
    }

    // A camera that refuses the stream's login: the play fails and nothing is delivered.
    const int refusing = login(2);
    ASSERT_GE(refusing, 0);
    LastPicture none;
    EXPECT_LT(Zv_IpcClient_LivePlay(refusing, nullptr, &LastPicture::onPicture, &none), 0);
    EXPECT_EQ(none.count, 0);
    Zv_Sdk_Destroy();
}

// One camera stops sending after a second, the other closes the connection after a second: both
// streams are opened again and deliver pictures after that.
TEST(LiveVideoOnLan, StalledAndClosedStreamsAreReopened)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(SimLanChild::fleet({camera(0, {{QStringLiteral("stallAfterMs"), 1000}}),
                                                   camera(1, {{QStringLiteral("closeAfterMs"), 1000}})}),
                               kChildTimeoutMs);
        return;
    }
    struct Watched
    {
        std::atomic_int pictures{0};
        std::unique_ptr<LiveStream> stream;
    } watched[2];
    for (int i = 0; i < 2; ++i) {
        const QString address = QStringLiteral("rtsp://198.18.0.%1:554/stream1").arg(100 + i);
        watched[i].stream = std::make_unique<LiveStream>(
            RtspAddress::withCredentials(address, QStringLiteral("admin"), kPassword),
            [&counter = watched[i].pictures](const LivePicture&) { ++counter; });
        ASSERT_TRUE(watched[i].stream->start()) << "camera " << i;
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Watched& w = watched[i];
        // Stall: 1 s of pictures, 5 s of silence, then the reopen; close: the reopen right after 1 s.
        EXPECT_TRUE(SimLanChild::waitFor([&] { return w.stream->reopenCount() >= 1; }, 15000));
        const int beforeReopen = w.pictures;
        EXPECT_GT(beforeReopen, 0);
        EXPECT_TRUE(SimLanChild::waitFor([&] { return w.pictures > beforeReopen + 5; }, 10000));
        w.stream->stop();
    }
}

// The command saves a PNG that an outside decoder (Qt's) reads back as the pattern; a wrong password
// and a wrong stream name save nothing.
TEST(LiveVideoOnLan, SnapshotCommandSavesThePicture)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(SimLanChild::fleet({camera(0, {})}), kChildTimeoutMs);
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    const TestSupport::ProgramRun run = snapshot({QStringLiteral("--out"), path, QStringLiteral("--stream"),
                                                  QStringLiteral("sub"), QStringLiteral("--json")},
                                                 kPassword.toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(report.value(QLatin1String("width")).toInt(), 176);
    EXPECT_EQ(report.value(QLatin1String("height")).toInt(), 144);
    const QImage image(path, "PNG");
    ASSERT_EQ(image.size(), QSize(176, 144));
    expectColourBars(image.width(), image.height(), [&](int x, int y) { return image.pixel(x, y); });

    const QString refused = dir.filePath(QStringLiteral("refused.png"));
    const TestSupport::ProgramRun wrong = snapshot({QStringLiteral("--out"), refused}, "wrong");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("Username or password is incorrect.")) << wrong.err.toStdString();
    const TestSupport::ProgramRun third =
        snapshot({QStringLiteral("--out"), refused, QStringLiteral("--stream"), QStringLiteral("third")},
                 kPassword.toUtf8());
    EXPECT_EQ(third.exitCode, 2);
    EXPECT_FALSE(QFile::exists(refused));
}
