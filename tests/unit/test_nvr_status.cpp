/*
 * Runs NvrStatusQuery and SDKThread against FakeLibraries, an NvrStatusLibraries whose per-address
 * answers come from a FakeRecorder, and gathers the NvrStatusEvents they raise into a Seen under
 * its mutex. The first test walks the login outcomes: a plain login, login error 12, which moves
 * on to clientInit, and the failures. For each it checks the status, uptime, number of clientInit
 * calls and log line. The other tests check the clientInit code texts, the client library's code 8
 * when no key file folder can be made, and that one failing recorder in a thread pool does not
 * stop the rest.
 */
#include "nvr/status/NvrStatusQuery.h"
#include "nvr/status/SDKThread.h"
#include "sdk/SdkClient.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct FakeRecorder
{
    int loginError = 0; // 0: the login succeeds
    // The error clientInit reports; 0 yields a handle.
    int clientCode = 0;
    int cameras = 0;
    // The first this many channels report state 2 and the rest 0.
    int connected = 0;
};

Zv_Nvr_IpcEntry entry(int channel, bool connected)
{
    Zv_Nvr_IpcEntry e{};
    e.channel = channel;
    e.state = connected ? 2 : 0;
    std::strcpy(e.address, "192.168.254.10");
    std::strcpy(e.name, "CH");
    return e;
}

class FakeLibraries final : public NvrStatusLibraries
{
public:
    QHash<QString, FakeRecorder> recorders;
    int clientCalls = 0;

    // An unknown address reads as a default FakeRecorder, whose login succeeds with no cameras.
    int login(const QByteArray& address, int, const QByteArray&, const QByteArray&) override
    {
        QMutexLocker lock(&m_mutex);
        const FakeRecorder recorder = recorders.value(QString::fromUtf8(address));
        // The error is stored per thread, so each pool thread reads back the error of its own
        // login.
        t_error = recorder.loginError;
        if (recorder.loginError != 0)
            return -1;
        // Handles count up from 1 and are shared with clientInit, so a handle from either path
        // finds its address when the camera list is asked for.
        m_byHandle.insert(++m_next, QString::fromUtf8(address));
        return m_next;
    }
    int lastError() override { return t_error; }
    int systemInfo(int, Zv_Nvr_SystemInfo& info) override
    {
        info = Zv_Nvr_SystemInfo{};
        // systemInfo and clientSysInfo give different uptimes, which shows the test which path the
        // query took.
        std::strcpy(info.upTime, "3 days 04:05:06");
        return 0;
    }
    int ipcList(int handle, QVector<Zv_Nvr_IpcEntry>& entries) override
    {
        QMutexLocker lock(&m_mutex);
        fill(recorders.value(m_byHandle.value(handle)), entries);
        return 0;
    }
    long clientInit(const QByteArray& address, int, const QByteArray&, const QByteArray&, int& error) override
    {
        QMutexLocker lock(&m_mutex);
        ++clientCalls;
        error = recorders.value(QString::fromUtf8(address)).clientCode;
        if (error != 0)
            return 0;
        m_byHandle.insert(++m_next, QString::fromUtf8(address));
        return m_next;
    }
    int clientIpcList(long handle, QVector<Zv_Nvr_IpcEntry>& entries) override
    {
        QMutexLocker lock(&m_mutex);
        fill(recorders.value(m_byHandle.value(int(handle))), entries);
        return 0;
    }
    int clientSysInfo(long, sdk_sysinfo& info) override
    {
        info = sdk_sysinfo{};
        std::strcpy(info.uptime, "12 days 00:00:01");
        return 0;
    }
    void clientDeinit(long) override {}

private:
    static void fill(const FakeRecorder& recorder, QVector<Zv_Nvr_IpcEntry>& entries)
    {
        entries.clear();
        for (int i = 0; i < recorder.cameras; ++i)
            entries.append(entry(i + 1, i < recorder.connected));
    }
    static thread_local int t_error;
    QMutex m_mutex;
    QHash<int, QString> m_byHandle;
    int m_next = 0;
};
thread_local int FakeLibraries::t_error = 0;

struct Seen
{
    QMutex mutex;
    QHash<QString, QString> status;
    QHash<QString, QString> uptime;
    QHash<QString, int> cameras;
    QStringList log;
    QStringList done;
};

// Each callback locks seen.mutex because SDKThread raises events on pool threads; seen is captured
// by reference and must outlive the events.
NvrStatusEvents collecting(Seen& seen)
{
    NvrStatusEvents events;
    events.changeStatus = [&seen](const QString& t, const QString& s) {
        QMutexLocker lock(&seen.mutex);
        seen.status[t] = s;
    };
    events.changeUptime = [&seen](const QString& t, const QString& u) {
        QMutexLocker lock(&seen.mutex);
        seen.uptime[t] = u;
    };
    events.logMessage = [&seen](const QString& text) {
        QMutexLocker lock(&seen.mutex);
        seen.log << text;
    };
    events.insertCamera = [&seen](const QString& t, const NvrCameraEntry&) {
        QMutexLocker lock(&seen.mutex);
        ++seen.cameras[t];
    };
    return events;
}

TEST(NvrStatusTest, LoginOutcomesGiveTheirStatusTexts)
{
    const QString a = QStringLiteral("198.18.0.101");
    struct Case
    {
        FakeRecorder recorder;
        QString status;
        QString uptime;
        int clientCalls;
        QString log;
    };
    // Row by row: 12 falls back to clientInit and takes its uptime; 0 takes the login path's
    // uptime; 3 and 1 fail with their texts; 12 with clientCode 7 fails with clientInitText(7);
    // and no cameras gives an uptime but no status text.
    const Case cases[] = {
        {{12, 0, 8, 5},
         QStringLiteral("camera: 8 connected: 5"),
         QStringLiteral("12 days 00:00:01"),
         1,
         QStringLiteral("[ 198.18.0.101 ] login success.")},
        {{0, 0, 8, 5},
         QStringLiteral("camera: 8 connected: 5"),
         QStringLiteral("3 days 04:05:06"),
         0,
         QStringLiteral("[ 198.18.0.101 ] login success.")},
        {{3, 0, 8, 5},
         QStringLiteral("invalid usename or password"),
         QString(),
         0,
         QStringLiteral("[ 198.18.0.101 ] fail to login.")},
        {{1, 0, 8, 5},
         QStringLiteral("Connection Error."),
         QString(),
         0,
         QStringLiteral("[ 198.18.0.101 ] fail to login.")},
        {{12, 7, 8, 5},
         QStringLiteral("NVR Version too Low"),
         QString(),
         1,
         QStringLiteral("[ 198.18.0.101 ] fail to login.")},
        {{0, 0, 0, 0},
         QString(),
         QStringLiteral("3 days 04:05:06"),
         0,
         QStringLiteral("[ 198.18.0.101 ] login success.")},
    };
    for (const Case& c : cases) {
        FakeLibraries libraries;
        libraries.recorders.insert(a, c.recorder);
        Seen seen;
        NvrStatusQuery::run(NvrStatusTarget{a, 80, 6036},
                            NvrStatusLogin{QStringLiteral("admin"), QStringLiteral("pw")}, libraries,
                            collecting(seen));
        EXPECT_EQ(seen.status.value(a), c.status) << c.recorder.loginError;
        EXPECT_EQ(seen.uptime.value(a), c.uptime) << c.recorder.loginError;
        // clientInit is called only after login error 12.
        EXPECT_EQ(libraries.clientCalls, c.clientCalls) << c.recorder.loginError;
        // Exactly one log line per run, whether it succeeds or fails.
        EXPECT_EQ(seen.log, QStringList{c.log}) << c.recorder.loginError;
    }
}

TEST(NvrStatusTest, ClientInitCodesReadAsTheirTexts)
{
    const QStringList texts = {"Connect Success.",
                               "Lack of Memory.",
                               "Connection Error.",
                               "Send Error.",
                               "invalid usename or password",
                               "Initial Error.",
                               "SDK Version too Low",
                               "NVR Version too Low",
                               "Fail to create encrypt file."};
    for (int code = 0; code < texts.size(); ++code)
        EXPECT_EQ(NvrStatusQuery::clientInitText(code), texts[code]) << code;
    // Any code past the table, such as 42, reads as "Initial Error.", the text of code 5.
    EXPECT_EQ(NvrStatusQuery::clientInitText(42), QStringLiteral("Initial Error."));
}

TEST(NvrStatusTest, ClientLibraryWithoutAKeyFileFolderReportsCode8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // blocker is a plain file, so no folder can be made at "blocker/keyfile" beneath it.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    sdk_set_key_file_root(dir.filePath(QStringLiteral("blocker/keyfile")).toUtf8().constData());
    int error = -1;
    // sdk_init returns no handle and sets error 8, whose text in the table above is "Fail to
    // create encrypt file.".
    EXPECT_EQ(sdk_init("tcp", "127.0.0.1", 1, "admin", "pw", &error), 0);
    EXPECT_EQ(error, 8);
    sdk_set_key_file_root(nullptr);
}

TEST(NvrStatusTest, OneUnreachableRecorderDoesNotStopTheOthers)
{
    FakeLibraries libraries;
    const QStringList addresses = {QStringLiteral("198.18.0.101"), QStringLiteral("198.18.0.102"),
                                   QStringLiteral("198.18.0.103"), QStringLiteral("198.18.0.104")};
    for (const QString& address : addresses)
        libraries.recorders.insert(address, FakeRecorder{0, 0, 4, 3});
    // Only the second recorder fails, with login error 1, which reads as "Connection Error.".
    libraries.recorders[addresses[1]].loginError = 1;
    Seen seen;
    QThreadPool pool;
    // Two threads for four tasks, so a thread runs more than one task and the thread-local error
    // must still match each login.
    pool.setMaxThreadCount(2);
    std::vector<std::unique_ptr<SDKThread>> tasks;
    for (const QString& address : addresses) {
        tasks.push_back(std::make_unique<SDKThread>(
            NvrStatusTarget{address, 80, 6036}, NvrStatusLogin{QStringLiteral("admin"), QStringLiteral("pw")},
            libraries));
        const NvrStatusEvents events = collecting(seen);
        // Without a context object these connections are direct, so the lambdas run on the pool
        // threads; hence the locks in Seen.
        QObject::connect(tasks.back().get(), &SDKThread::changeStatus, events.changeStatus);
        QObject::connect(tasks.back().get(), &SDKThread::done, [&seen](const QString& t) {
            QMutexLocker lock(&seen.mutex);
            seen.done << t;
        });
        pool.start(tasks.back().get());
    }
    pool.waitForDone();
    // All four tasks report done, the failed one included.
    EXPECT_EQ(seen.done.size(), 4);
    EXPECT_EQ(seen.status.value(addresses[1]), QStringLiteral("Connection Error."));
    for (const QString& address : {addresses[0], addresses[2], addresses[3]})
        EXPECT_EQ(seen.status.value(address), QStringLiteral("camera: 4 connected: 3"))
            << address.toStdString();
}

} // namespace
