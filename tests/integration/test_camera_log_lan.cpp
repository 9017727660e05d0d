// A camera's log, configuration and custom files pulled over the simulated LAN, browsed and saved.
#include "SimCameraLog.h"
#include "SimLanChild.h"
#include "ipc/CameraLogBrowser.h"
#include "ipc/CameraLogFiles.h"
#include "sdk/ZvIpcSdk.h"
#include "support/CameraLogRowsText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Downloads a simulated camera's log to the path CameraLogFiles chooses, opens it in
// CameraLogBrowser and checks the browser's pages and filter against the same queries run by the
// sqlite3 program on the downloaded file. It then checks that a broken-off download leaves the
// file and the shown page untouched. Next it saves the configuration and a custom file through the
// library, and exports the filtered rows to CSV, counting them with sqlite3. The body runs only
// inside the simulated LAN; outside, two cameras are described and handed to runInside with a
// 180000 ms limit.
constexpr int kChildTimeoutMs = 180000;
const QString kPassword = QStringLiteral("Log-pass1");
constexpr int kRows = 5000;
constexpr int kSeed = 77;

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int login(int index)
{
    const QByteArray ip = QStringLiteral("198.18.0.%1").arg(100 + index).toLatin1();
    const QByteArray password = kPassword.toUtf8();
    return Zv_Ipc_Login(ip.constData(), ip.constData(), 80, "admin", password.constData(), 0);
}

// Fetches one page the way the browser orders it, newest first and 40 rows from offset, so offset
// 40 gives rows 41 to 80; output is split into one string per row.
QStringList sqliteRows(const QString& path, const QByteArray& where, int offset)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    process.write("select time,main_type,sub_type,sub_param,user,ip,detail from log " + where +
                  " order by time desc limit " + QByteArray::number(offset) + ",40;");
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Camera 0 holds a 5,000-row log; camera 1 breaks every file off after 1,000 bytes.
TEST(CameraLogOnLan, RefreshFilterAndSave)
{
    if (!SimLanChild::inside()) {
        QJsonObject first = SimLanChild::camera(0, true, kPassword);
        first.insert(
            QStringLiteral("http"),
            QJsonObject{{QStringLiteral("logRows"), kRows},
                        {QStringLiteral("logSeed"), kSeed},
                        {QStringLiteral("config"), QStringLiteral("[net]\nip=198.18.0.100\n")},
                        {QStringLiteral("customFiles"),
                         QJsonArray{QJsonObject{{QStringLiteral("type"), 0},
                                                {QStringLiteral("path"), QStringLiteral("/mnt/sd/a b&c.txt")},
                                                {QStringLiteral("text"), QStringLiteral("sd file")}}}}});
        QJsonObject second = SimLanChild::camera(1, true, kPassword);
        second.insert(QStringLiteral("http"), QJsonObject{{QStringLiteral("logRows"), kRows},
                                                          {QStringLiteral("cutFileAfterBytes"), 1000}});
        SimLanChild::runInside(SimLanChild::fleet({first, second}), kChildTimeoutMs);
        return;
    }
    Zv_Sdk_Init();
    QTemporaryDir home;
    const QString browsed = CameraLogFiles::browsedLogPath(home.path(), SimLanChild::cameraMac(0));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(browsed).path()));
    const int handle = login(0);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(Zv_Ipc_DownloadLog(handle, QFile::encodeName(browsed).constData()), 0);
    // The downloaded bytes must equal the simulator's log rebuilt from the same row count and
    // seed.
    EXPECT_EQ(readAll(browsed), SimCameraLog::build(SimCameraLogSpec{kRows, kSeed, {}}));

    CameraLogBrowser browser;
    ASSERT_TRUE(browser.load(browsed)) << browser.error().toStdString();
    // 5000 rows at 40 a page gives 125 pages.
    EXPECT_EQ(browser.paging().label(), QStringLiteral("1/125"));
    CameraLogQuery filter;
    filter.startTime = qint32(SimCameraLog::kNewestTime - 100000);
    filter.endTime = qint32(SimCameraLog::kNewestTime - 20000);
    filter.mainType = 2;
    ASSERT_TRUE(browser.search(filter));
    // The SQL includes the start time and excludes the end time, so the browser's rows are
    // expected to bound the range the same way.
    const QByteArray where = "where main_type=2 and time>=" + QByteArray::number(filter.startTime) +
                             " and time<" + QByteArray::number(filter.endTime);
    EXPECT_EQ(cameraLogRowsText(browser.rows()), sqliteRows(browsed, where, 0));
    ASSERT_TRUE(browser.next());
    EXPECT_EQ(cameraLogRowsText(browser.rows()), sqliteRows(browsed, where, 40));

    // A download that breaks off leaves the browsed log and its page as they were.
    const QByteArray before = readAll(browsed);
    const QVector<CameraLogRow> shown = browser.rows();
    const int cutting = login(1);
    ASSERT_GE(cutting, 0);
    // Camera 1 breaks every file off after 1000 bytes, so this download must fail.
    EXPECT_NE(Zv_Ipc_DownloadLog(cutting, QFile::encodeName(browsed).constData()), 0);
    EXPECT_EQ(readAll(browsed), before);
    EXPECT_EQ(browser.rows(), shown);
    // Hidden files are listed too, so any partial or temporary file left beside the log would fail
    // this check.
    EXPECT_EQ(QDir(QFileInfo(browsed).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(browsed).fileName()});

    // Saving: the configuration, a custom file by a path with spaces and '&', and a climbing path.
    const QDateTime now = QDateTime::currentDateTime();
    const QString config = CameraLogFiles::savedConfigPath(home.path(), QStringLiteral("198.18.0.100"), now);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(config).path()));
    ASSERT_EQ(Zv_Ipc_DownloadCfg(handle, QFile::encodeName(config).constData()), 0);
    EXPECT_EQ(readAll(config), "[net]\nip=198.18.0.100\n");
    const QString remote = QStringLiteral("/mnt/sd/a b&c.txt");
    const QString custom =
        CameraLogFiles::savedCustomPath(home.path(), QStringLiteral("198.18.0.100"), now, remote);
    // From "/mnt/sd/a b&c.txt" the saved name must end in "_abc.txt", with the space and '&' left
    // out.
    EXPECT_TRUE(custom.endsWith(QLatin1String("_abc.txt"))) << custom.toStdString();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(custom).path()));
    ASSERT_EQ(
        Zv_Ipc_DownloadCustom(handle, 0, remote.toUtf8().constData(), QFile::encodeName(custom).constData()),
        0);
    EXPECT_EQ(readAll(custom), "sd file");
    // A path that climbs out with "..", and the right path asked under type 1 instead of the
    // configured type 0, must both fail and create no file.
    EXPECT_NE(Zv_Ipc_DownloadCustom(handle, 0, "/mnt/sd/../../etc/passwd",
                                    QFile::encodeName(custom + "2").constData()),
              0);
    EXPECT_NE(Zv_Ipc_DownloadCustom(handle, 1, remote.toUtf8().constData(),
                                    QFile::encodeName(custom + "3").constData()),
              0);
    EXPECT_FALSE(QFile::exists(custom + "2"));
    EXPECT_FALSE(QFile::exists(custom + "3"));

    // The export holds every row of the filter, as sqlite3 counts them.
    const QString csv = home.filePath(QStringLiteral("log.csv"));
    QString error;
    ASSERT_TRUE(CameraLogFiles::exportCsv(browser.database(), browser.filter(), csv, &error))
        << error.toStdString();
    QProcess count;
    count.start(QStringLiteral("sqlite3"),
                {browsed, QStringLiteral("select count(*) from log ") + QString::fromLatin1(where)});
    ASSERT_TRUE(count.waitForFinished(60000));
    // The CSV must have one line more than sqlite3's count of matching rows, each line ended by
    // "\r\n".
    EXPECT_EQ(readAll(csv).count("\r\n"), count.readAllStandardOutput().trimmed().toInt() + 1);
    Zv_Sdk_Destroy();
}
