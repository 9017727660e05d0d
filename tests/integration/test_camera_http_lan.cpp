// The camera library, the CGI interface and the info command against simulated cameras that answer
// HTTP and HTTPS on their own addresses.
#include "SimLanChild.h"
#include "sdk/HttpClient.h"
#include "sdk/MyHttpSdk.h"
#include "sdk/OwnProtocolBackend.h"
#include "sdk/ZvIpcSdk.h"
#include "sdk/ZvIpcSettings.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QProcess>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kChildTimeoutMs = 120000;
// Holds '@', '/', ':' and '#', the characters that delimit parts of a URL; it is also the exact
// string the record and log checks search for.
const QString kPassword = QStringLiteral("p@x/y:z#");

// Builds one simulated camera with HTTPS on and the given http knobs; index 1 gives firmware
// "V5.1.0" and interface version "2.4.01", which the info test expects, and index 0 gives
// "2.4.00", which the parallel-login test reads back.
QJsonObject camera(int index, const QJsonObject& http = {}, const QString& password = kPassword)
{
    QJsonObject device = SimLanChild::camera(index, true, password);
    device.insert(QStringLiteral("firmware"), QStringLiteral("V5.%1.0").arg(index));
    // Only the last digit of the index is used, so index 10 would give "2.4.00" again.
    device.insert(QStringLiteral("interfaceVersion"), QStringLiteral("2.4.0%1").arg(index % 10));
    device.insert(QStringLiteral("httpsEnable"), true);
    device.insert(QStringLiteral("http"), http);
    return device;
}

QString address(int index)
{
    return QStringLiteral("198.18.0.%1").arg(100 + index);
}

QJsonArray received(int index)
{
    // Looks the camera up by its MAC in the simulator's current device state; an unknown camera or
    // a missing key gives an empty array.
    return SimLanChild::devices()
        .value(SimLanChild::cameraMac(index))
        .value(QLatin1String("httpReceived"))
        .toArray();
}

// Collects the debug log while alive.
class LogCapture
{
public:
    // Keeps the replaced handler so the destructor can put it back; messages are not forwarded to
    // it, so nothing is printed while a capture is alive.
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::onMessage); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    // Returns a copy under the mutex; lines accumulate across captures because s_lines is never
    // cleared.
    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    // Static because qInstallMessageHandler takes a plain function pointer; the mutex guards
    // s_lines since Qt may call the handler from any thread that logs.
    static void onMessage(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&s_mutex);
        s_lines.append(message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

} // namespace

// 5 cameras each answer ok, refuse the password, refuse permission, or are not there (nothing listens
// on the port asked); 20 threads log in at once and each reads its own error.
TEST(CameraHttpOnLan, ParallelLoginsReadTheirOwnErrors)
{
    // Cameras 0–4 answer normally and cameras 5–9 carry the status403 knob, so camera 5+i is the
    // no-permission partner of camera i.
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 10; ++i)
            cameras.append(
                camera(i, i >= 5 ? QJsonObject{{QStringLiteral("status403"), true}} : QJsonObject{}));
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    Zv_Sdk_Init();
    struct Login
    {
        int camera;
        int port;
        QByteArray password;
        int expectedError;
    };
    QVector<Login> logins;
    // Four logins per i, 20 in all: right password, wrong password, the right password to
    // status403 camera 5+i, and port 81 where nothing listens; login 0 is therefore camera 0's
    // successful one.
    for (int i = 0; i < 5; ++i) {
        logins.append({i, 80, kPassword.toUtf8(), kZvErrorNone});
        logins.append({i, 80, "wrong", kZvErrorCredentials});
        logins.append({5 + i, 80, kPassword.toUtf8(), kZvErrorNoPermission});
        logins.append({i, 81, kPassword.toUtf8(), kZvErrorUnreachable});
    }
    // -1 marks a slot no thread wrote; each thread writes only its own index t, so the vectors
    // need no lock and are read only after every join.
    QVector<int> errors(logins.size(), -1);
    QVector<int> handles(logins.size(), -1);
    std::vector<std::thread> threads;
    threads.reserve(size_t(logins.size()));
    for (int t = 0; t < logins.size(); ++t) {
        // t is captured by value because the loop variable keeps changing; the error is read on
        // the same thread right after its login, which is how the test shows each thread sees its
        // own error.
        threads.emplace_back([&, t] {
            const QByteArray ip = address(logins[t].camera).toLatin1();
            handles[t] = Zv_Ipc_Login(ip.constData(), ip.constData(), logins[t].port, "admin",
                                      logins[t].password.constData(), 0);
            errors[t] = Zv_Sdk_GetLastError();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < logins.size(); ++t) {
        EXPECT_EQ(errors[t], logins[t].expectedError) << "login " << t;
        // A handle of 0 or more is expected exactly for the logins that report no error.
        EXPECT_EQ(handles[t] >= 0, logins[t].expectedError == kZvErrorNone) << "login " << t;
    }
    char version[kZvIpcVersionSize] = {};
    // handles[0] is camera 0's successful login, whose interface version the camera helper set to
    // "2.4.00".
    ASSERT_EQ(Zv_Ipc_GetSdkVersion(handles[0], version), 0);
    EXPECT_STREQ(version, "2.4.00");
    Zv_Sdk_Destroy();
}

// The simulator's knobs as the library sees them, with short configured time-outs.
TEST(CameraHttpOnLan, KnobsShapeLoginsAndResults)
{
    // Case k configures camera k with one knob; rebootResult is checked only when loginError is
    // none, so the -1 entries are never compared.
    const struct
    {
        const char* knob;
        QJsonValue value;
        int loginError;
        int rebootResult;
    } cases[] = {
        {"silent", true, kZvErrorUnreachable, -1},
        {"status401", true, kZvErrorCredentials, -1},
        {"protocol", 2, kZvErrorUnsupportedDevice, -1},
        {"errorResult", 5, kZvErrorNone, 5},
        {"slowMs", 300, kZvErrorNone, 0},
    };
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        int index = 0;
        for (const auto& c : cases)
            cameras.append(camera(index++, QJsonObject{{QLatin1String(c.knob), c.value}}));
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    // A backend on its own HttpClient with Timeouts{1000, 1000} is installed instead of
    // Zv_Sdk_Init; the slowMs case delays by 300, below both values, and expects success.
    HttpClient client;
    ZvIpcSdkSetup::init(
        std::make_unique<OwnProtocolBackend>(client, OwnProtocolBackend::Timeouts{1000, 1000}),
        ZvIpcSdkSetup::kDefaultSessionCapacity);
    int index = 0;
    for (const auto& c : cases) {
        const QByteArray ip = address(index++).toLatin1();
        const int handle =
            Zv_Ipc_Login(ip.constData(), ip.constData(), 80, "admin", kPassword.toUtf8().constData(), 0);
        EXPECT_EQ(Zv_Sdk_GetLastError(), c.loginError) << c.knob;
        // Reboot is tried only on a logged-in camera; errorResult 5 lets the login succeed but
        // makes the reboot return 5, while any failed login must return -1.
        if (c.loginError == kZvErrorNone)
            EXPECT_EQ(Zv_Ipc_RebootSystem(handle), c.rebootResult) << c.knob;
        else
            EXPECT_EQ(handle, -1) << c.knob;
    }
    Zv_Sdk_Destroy();
}

// An upgrade goes out once, whole, to the right camera; a camera that stops reading fails the upload
// after the inactivity time-out instead of hanging.
TEST(CameraHttpOnLan, UploadsTheFirmwareOnceAndGivesUpOnAStalledCamera)
{
    // Camera 1 stops reading after 100000 bytes, far short of the 3 MiB file, so both of its
    // uploads must fail.
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(
            SimLanChild::fleet(
                {camera(0), camera(1, QJsonObject{{QStringLiteral("stallAfterBytes"), 100000}})}),
            kChildTimeoutMs);
        return;
    }
    HttpClient client;
    // With Timeouts{3000, 500} the stalled upload is expected to return a failure instead of
    // hanging until kChildTimeoutMs.
    ZvIpcSdkSetup::init(std::make_unique<OwnProtocolBackend>(client, OwnProtocolBackend::Timeouts{3000, 500}),
                        ZvIpcSdkSetup::kDefaultSessionCapacity);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.bin"));
    // 3 << 20 is 3,145,728 bytes; mixing the index with its 4096-byte block number keeps blocks
    // from repeating, so a dropped or misplaced chunk changes the SHA-256 compared below.
    QByteArray firmware(3 << 20, '\0');
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = char(i * 7 + i / 4096);
    ASSERT_TRUE(TestSupport::writeFile(path, firmware));
    const QByteArray file = path.toUtf8();
    // Both calls go to each camera in turn; camera 0 must accept both and camera 1 reject both.
    for (int index : {0, 1}) {
        const QByteArray ip = address(index).toLatin1();
        const int handle =
            Zv_Ipc_Login(ip.constData(), ip.constData(), 80, "admin", kPassword.toUtf8().constData(), 0);
        ASSERT_GE(handle, 0);
        // The callers send the kernel call after the firmware call with the same file.
        const bool firmwareOk = Zv_Ipc_UpdateFirmware(handle, file.constData(), 1, 1) == 0;
        const bool kernelOk = Zv_Ipc_UpdateKernal(handle, file.constData()) == 0;
        EXPECT_EQ(firmwareOk, index == 0);
        EXPECT_EQ(kernelOk, index == 0);
    }
    Zv_Sdk_Destroy();

    int upgrades = 0;
    // Only set.system.upgrade entries count: although both calls to camera 0 succeeded, exactly
    // one upgrade is expected, carrying the whole file's size and SHA-256 and keepconfig "1".
    for (const QJsonValue entry : received(0)) {
        if (entry.toObject().value(QLatin1String("action")).toString() != QLatin1String("set.system.upgrade"))
            continue;
        ++upgrades;
        EXPECT_EQ(entry.toObject().value(QLatin1String("bytes")).toDouble(), double(firmware.size()));
        EXPECT_EQ(
            entry.toObject().value(QLatin1String("sha256")).toString(),
            QString::fromLatin1(QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(
            entry.toObject().value(QLatin1String("options")).toObject().value(QLatin1String("keepconfig")),
            QJsonValue(QStringLiteral("1")));
    }
    EXPECT_EQ(upgrades, 1);
}

// Settings written through the library come back from the camera as written; the camera's record of
// what it received never holds the DDNS password.
TEST(CameraHttpOnLan, SettingsComeBackAsWrittenAndSecretsStayOutOfTheRecord)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(SimLanChild::fleet({camera(0)}), kChildTimeoutMs);
        return;
    }
    Zv_Sdk_Init();
    const QByteArray ip = address(0).toLatin1();
    const int handle =
        Zv_Ipc_Login(ip.constData(), ip.constData(), 80, "admin", kPassword.toUtf8().constData(), 0);
    ASSERT_GE(handle, 0);

    // The OSD text carries '&' and must come back unchanged from the get after the set.
    Zv_Ipc_OSD osd{};
    osd.textEnabled = 1;
    strcpy(osd.text, "Gate 3 & yard");
    osd.fontSize = 2;
    ASSERT_EQ(Zv_Ipc_SetOSD(handle, &osd), 0);
    Zv_Ipc_OSD readBack{};
    ASSERT_EQ(Zv_Ipc_GetOSD(handle, &readBack), 0);
    EXPECT_STREQ(readBack.text, "Gate 3 & yard");
    EXPECT_EQ(readBack.textEnabled, 1);
    EXPECT_EQ(readBack.fontSize, 2);

    Zv_Ipc_DDNS ddns{};
    ddns.enabled = 1;
    strcpy(ddns.host, "cam.example.net");
    strcpy(ddns.password, "ddns-Secret9");
    ASSERT_EQ(Zv_Ipc_SetDDNS(handle, &ddns), 0);
    // The simulated camera starts with DHCP off, and the set must turn it on.
    EXPECT_EQ(Zv_Ipc_IsDHCPEnable(handle), 0);
    ASSERT_EQ(Zv_Ipc_SetDHCPEnable(handle, 1), 0);
    EXPECT_NE(Zv_Ipc_IsDHCPEnable(handle), 0);
    int httpPort = 0;
    int rtspPort = 0;
    ASSERT_EQ(Zv_Ipc_GetPortInfo(handle, &httpPort, &rtspPort), 0);
    EXPECT_EQ(httpPort, 80);
    Zv_Sdk_Destroy();

    // The whole record is serialised and searched as bytes, so neither the DDNS password nor the
    // login password may appear in any field of any request.
    const QByteArray record = QJsonDocument(received(0)).toJson();
    EXPECT_TRUE(record.contains("cam.example.net"));
    EXPECT_FALSE(record.contains("ddns-Secret9"));
    EXPECT_FALSE(record.contains(kPassword.toUtf8()));
}

// A password holding "@", "/", ":" and "#" and an OSD text holding "&action=" reach the right camera
// as one exact value each, and neither a URL nor the log carries the password.
TEST(CameraHttpOnLan, CgiValuesArriveWholeAndThePasswordStaysOutOfLogs)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(SimLanChild::fleet({camera(0), camera(1)}), kChildTimeoutMs);
        return;
    }
    // Installed before the first SDK call so every message the calls below log is captured.
    LogCapture log;
    const MyHttpSdk sdk;
    // The text embeds "&action=" with a real action name; the action list and options checks below
    // show it reached camera 0 as one option value and started no reset there.
    const QString osd = QStringLiteral("a&action=set.system.reset");
    const HttpSdkReply set = sdk.setFisheyeOsd(QStringLiteral("admin"), kPassword, address(0), 80,
                                               {{QStringLiteral("imaging_settings_osd_text_string"), osd}});
    ASSERT_TRUE(set.ok());
    // The text cannot come back: an "inf" line with a second "=" is dropped by design.
    QMap<QString, QString> keys;
    ASSERT_TRUE(sdk.getFisheyeOsd(QStringLiteral("admin"), kPassword, address(0), 80, keys).ok());
    EXPECT_FALSE(keys.contains(QStringLiteral("imaging_settings_osd_text_string")));
    // The wrong-password read must report wrongPassword, and the expected action list for camera 0
    // below has no entry for it.
    EXPECT_TRUE(sdk.getFisheyeOsd(QStringLiteral("admin"), QStringLiteral("wrong"), address(0), 80, keys)
                    .wrongPassword());
    int parts = 0;
    EXPECT_TRUE(sdk.getSystemInformation(QStringLiteral("admin"), kPassword, address(0), 80, parts).ok());
    EXPECT_EQ(parts, 1);
    // Goes to camera 1 only; its keepIp argument is expected as the optionsHeader value in that
    // camera's single recorded request.
    EXPECT_TRUE(
        sdk.resetOverHttps(QStringLiteral("admin"), kPassword, address(1), QStringLiteral("keepIp")).ok());

    const QJsonArray first = received(0);
    QStringList actions;
    for (const QJsonValue& entry : first)
        actions.append(entry.toObject().value(QLatin1String("action")).toString());
    EXPECT_EQ(actions,
              (QStringList{QStringLiteral("set.fishvideo.advanced"), QStringLiteral("get.fishvideo.advanced"),
                           QStringLiteral("get.system.information")}));
    EXPECT_EQ(first[0].toObject().value(QLatin1String("options")).toObject(),
              (QJsonObject{{QStringLiteral("imaging_settings_osd_text_string"), osd}}));
    const QJsonArray second = received(1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].toObject().value(QLatin1String("action")).toString(),
              QStringLiteral("set.system.reset"));
    EXPECT_EQ(
        second[0].toObject().value(QLatin1String("options")).toObject().value(QLatin1String("optionsHeader")),
        QJsonValue(QStringLiteral("keepIp")));
    // Every captured line is checked, including lines logged for the wrong-password read.
    for (const QString& line : LogCapture::lines())
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
}

// info prints each camera's model, firmware, interface version and update-part count, or its login
// error; exit 0 when all answered, 1 when any failed, 2 for wrong usage.
TEST(CameraHttpOnLan, InfoCommandReportsEveryCamera)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(
            SimLanChild::fleet({camera(1, QJsonObject{{QStringLiteral("updatePartCnt"), 3}}), camera(2),
                                camera(3, QJsonObject{{QStringLiteral("status403"), true}})}),
            kChildTimeoutMs);
        return;
    }
    // The password goes to the program's standard input with a newline, and closing the write
    // channel ends that input; up to 60 s is allowed before the exit code is read.
    const auto run = [](const QStringList& args, QByteArray& output) {
        QProcess cli;
        cli.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
                  QStringList{QStringLiteral("info")} + args);
        cli.write(kPassword.toUtf8() + '\n');
        cli.closeWriteChannel();
        cli.waitForFinished(60000);
        output = cli.readAllStandardOutput();
        return cli.exitCode();
    };
    QByteArray output;
    // Camera 2 is named with an explicit ":80"; the JSON lists the two cameras in the order asked,
    // with camera 1's updatePartCnt knob of 3 reported.
    ASSERT_EQ(run({QStringLiteral("--ip"), address(1), QStringLiteral("--ip"),
                   address(2) + QStringLiteral(":80"), QStringLiteral("--json")},
                  output),
              0)
        << output.toStdString();
    const QJsonArray cameras =
        QJsonDocument::fromJson(output).object().value(QLatin1String("cameras")).toArray();
    ASSERT_EQ(cameras.size(), 2);
    const QJsonObject first = cameras[0].toObject();
    EXPECT_EQ(first.value(QLatin1String("model")).toString(), QStringLiteral("KX-IPC-2230"));
    EXPECT_EQ(first.value(QLatin1String("firmware")).toString(), QStringLiteral("V5.1.0"));
    EXPECT_EQ(first.value(QLatin1String("interfaceVersion")).toString(), QStringLiteral("2.4.01"));
    EXPECT_EQ(first.value(QLatin1String("updatePartCnt")).toInt(), 3);
    EXPECT_EQ(cameras[1].toObject().value(QLatin1String("firmware")).toString(), QStringLiteral("V5.2.0"));

    // --all with --wait 3 finds all three cameras; camera 3's status403 makes the exit code 1, and
    // its line still shows model and firmware before the login error.
    EXPECT_EQ(run({QStringLiteral("--all"), QStringLiteral("--wait"), QStringLiteral("3")}, output), 1);
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(
        text.contains(SimLanChild::cameraMac(1) + QStringLiteral("  198.18.0.101:80  KX-IPC-2230  V5.1.0")))
        << output.toStdString();
    EXPECT_TRUE(text.contains(
        SimLanChild::cameraMac(3) +
        QStringLiteral("  198.18.0.103:80  KX-IPC-2230  V5.3.0  failed: Fail to login, no permission.")))
        << output.toStdString();

    // An address with an octet of 300, and a call naming no camera at all, are both usage errors
    // with exit code 2.
    EXPECT_EQ(run({QStringLiteral("--ip"), QStringLiteral("198.18.0.300")}, output), 2);
    EXPECT_EQ(run({}, output), 2);
}

// A camera readdressed over the discovery protocol answers on its new address.
TEST(CameraHttpOnLan, WebServerMovesWithTheCamerasAddress)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(SimLanChild::fleet({camera(4)}), kChildTimeoutMs);
        return;
    }
    // Same as the info helper but returns the exit code and standard output together, since the
    // polling below needs both.
    const auto run = [](const QStringList& args) {
        QProcess cli;
        cli.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"), args);
        cli.write(kPassword.toUtf8() + '\n');
        cli.closeWriteChannel();
        cli.waitForFinished(60000);
        return QPair<int, QByteArray>(cli.exitCode(), cli.readAllStandardOutput());
    };
    const QString moved = QStringLiteral("198.18.0.144");
    const auto modify =
        run({QStringLiteral("modify"), QStringLiteral("--mac"), SimLanChild::cameraMac(4),
             QStringLiteral("--ip"), moved, QStringLiteral("--netmask"), QStringLiteral("255.255.255.0"),
             QStringLiteral("--gateway"), QStringLiteral("198.18.0.1"), QStringLiteral("--dns"),
             QStringLiteral("198.18.0.1"), QStringLiteral("--port"), QStringLiteral("80")});
    ASSERT_EQ(modify.first, 0) << modify.second.toStdString();
    // The simulator notices the new address within a few hundred milliseconds.
    QPair<int, QByteArray> info;
    // info is retried until it succeeds or 10000 ms pass; the last run stays in info so the checks
    // below can print its output.
    SimLanChild::waitFor(
        [&] {
            info = run({QStringLiteral("info"), QStringLiteral("--ip"), moved});
            return info.first == 0;
        },
        10000);
    EXPECT_EQ(info.first, 0) << info.second.toStdString();
    // V5.4.0 is camera 4's firmware from the camera helper, so the answer comes from the moved
    // camera.
    EXPECT_TRUE(info.second.contains("KX-IPC-2230  V5.4.0")) << info.second.toStdString();
}
