// The logs, config and download commands against a simulated camera: filtered rows as the sqlite3
// program selects them from the saved database, saved files, and the failures a script must see.
#include "SimLanChild.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Covers every CLI run in the test, including the save of the 3000-row log.
constexpr int kChildTimeoutMs = 180000;
const QString kPassword = QStringLiteral("Log-pass1");

// Builds "command --mac <camera 0> args --adapter <first adapter> --wait 10" and sends the
// password as one stdin line.
TestSupport::ProgramRun cli(const QString& command, const QStringList& args, const QByteArray& password)
{
    return TestSupport::runProgram(
        QStringLiteral("kestrix-cli"),
        QStringList{command, QStringLiteral("--mac"), SimLanChild::cameraMac(0)} + args +
            QStringList{QStringLiteral("--adapter"), SimLanChild::adapters().value(0),
                        QStringLiteral("--wait"), QStringLiteral("10")},
        password + '\n');
}

// Gives an empty object when stdout is not a JSON object. Checks on its values then see missing
// fields.
QJsonObject jsonOf(const TestSupport::ProgramRun& run)
{
    return QJsonDocument::fromJson(run.out).object();
}

// sqlite3 reads the saved file independently and gives the reference rows, one per output line in
// -batch mode.
QByteArray sqlite3(const QString& path, const QByteArray& sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, QString::fromUtf8(sql)});
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput();
}

} // namespace

TEST(CameraFilesCli, LogsConfigAndDownload)
{
    if (!SimLanChild::inside()) {
        QJsonObject camera = SimLanChild::camera(0, true, kPassword);
        // The simulated camera serves 3000 log rows and this config text over HTTP.
        camera.insert(QStringLiteral("http"),
                      QJsonObject{{QStringLiteral("logRows"), 3000},
                                  {QStringLiteral("config"), QStringLiteral("[net]\ndhcp=0\n")}});
        SimLanChild::runInside(SimLanChild::fleet({camera}), kChildTimeoutMs);
        return;
    }
    const QByteArray password = kPassword.toUtf8();
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("camera.db"));
    const TestSupport::ProgramRun save =
        cli(QStringLiteral("logs"), {QStringLiteral("--save"), saved, QStringLiteral("--json")}, password);
    ASSERT_EQ(save.exitCode, 0) << save.err.constData();
    // The "bytes" field must equal the size of the file actually written.
    EXPECT_EQ(jsonOf(save).value(QLatin1String("bytes")).toInt(), QFileInfo(saved).size());
    EXPECT_EQ(sqlite3(saved, "select count(*) from log;").trimmed(), "3000");

    // Exception rows of sub type 203 within a window, newest first, as sqlite3 selects them.
    const TestSupport::ProgramRun listed =
        cli(QStringLiteral("logs"),
            {QStringLiteral("--from"), QStringLiteral("2025-12-05T00:00:00Z"), QStringLiteral("--to"),
             QStringLiteral("2025-12-06T05:46:00Z"), QStringLiteral("--type"), QStringLiteral("4:203"),
             QStringLiteral("--json")},
            password);
    // The listing must match the select exactly: main type 4, sub type 203, a window that includes
    // --from and excludes --to, and newest first.
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    // 2025-12-05T00:00:00Z is 1764892800 and 2025-12-06T05:46:00Z is 1764999960 seconds.
    const QList<QByteArray> expected =
        sqlite3(saved, "select time||'|'||detail from log where main_type=4 and sub_type=203 and "
                       "time>=1764892800 and time<1764999960 order by time desc;")
            .split('\n');
    QStringList got;
    for (const QJsonValue& row : jsonOf(listed).value(QLatin1String("rows")).toArray())
        got << QStringLiteral("%1|%2")
                   .arg(row[QLatin1String("time")].toInt())
                   .arg(row[QLatin1String("detail")].toString());
    QStringList want;
    for (const QByteArray& line : expected)
        if (!line.isEmpty())
            want << QString::fromUtf8(line);
    // Without this check, two empty lists would pass the comparison.
    EXPECT_FALSE(want.isEmpty());
    EXPECT_EQ(got, want);

    const TestSupport::ProgramRun csv =
        cli(QStringLiteral("logs"), {QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--csv")},
            password);
    ASSERT_EQ(csv.exitCode, 0);
    // CSV lines end in CRLF, with one header line plus one per main-type-2 row, so the count is
    // the number of rows + 1.
    EXPECT_EQ(csv.out.count("\r\n"),
              sqlite3(saved, "select count(*) from log where main_type=2;").trimmed().toInt() + 1);

    const QString config = dir.filePath(QStringLiteral("config.txt"));
    ASSERT_EQ(cli(QStringLiteral("config"), {QStringLiteral("--save"), config}, password).exitCode, 0);
    QFile configFile(config);
    ASSERT_TRUE(configFile.open(QIODevice::ReadOnly));
    // The config must be saved byte for byte as the camera served it.
    EXPECT_EQ(configFile.readAll(), "[net]\ndhcp=0\n");

    const QString custom = dir.filePath(QStringLiteral("messages"));
    ASSERT_EQ(cli(QStringLiteral("download"),
                  {QStringLiteral("--type"), QStringLiteral("1"), QStringLiteral("--path"),
                   QStringLiteral("/var/log/messages"), QStringLiteral("--save"), custom},
                  password)
                  .exitCode,
              0);
    EXPECT_TRUE(QFile::exists(custom));

    // Failures: a climbing path, a wrong password, a window that ends before it starts, an unknown type.
    const TestSupport::ProgramRun climbing =
        cli(QStringLiteral("download"),
            {QStringLiteral("--type"), QStringLiteral("1"), QStringLiteral("--path"),
             QStringLiteral("/var/../etc/shadow"), QStringLiteral("--save"),
             dir.filePath(QStringLiteral("shadow")), QStringLiteral("--json")},
            password);
    // A path that climbs with ".." must fail with exit 1 and the JSON error, and must write no
    // file.
    EXPECT_EQ(climbing.exitCode, 1);
    EXPECT_EQ(jsonOf(climbing).value(QLatin1String("error")).toString(),
              QStringLiteral("Fail to custom download!"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("shadow"))));
    const TestSupport::ProgramRun wrong = cli(QStringLiteral("logs"), {QStringLiteral("--json")}, "wrong");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(jsonOf(wrong).value(QLatin1String("error")).toString(),
              QStringLiteral("Fail to show log, username or password is incorrect."));
    // Argument errors exit 2, apart from the exit 1 of camera failures. The cases are a window
    // whose --to equals its --from, type "1:100", and an unreadable --from.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--from"), QStringLiteral("2025-12-06T00:00:00Z"),
                      QStringLiteral("--to"), QStringLiteral("2025-12-06T00:00:00Z")},
          QStringList{QStringLiteral("--type"), QStringLiteral("1:100")},
          QStringList{QStringLiteral("--from"), QStringLiteral("yesterday")}}) {
        const TestSupport::ProgramRun refused =
            cli(QStringLiteral("logs"), args + QStringList{QStringLiteral("--json")}, password);
        EXPECT_EQ(refused.exitCode, 2) << args.join(' ').toStdString();
        // The default of true makes a missing "ok" field fail, so the JSON reply must state false.
        EXPECT_FALSE(jsonOf(refused).value(QLatin1String("ok")).toBool(true));
    }
}
