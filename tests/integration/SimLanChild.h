#pragma once

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

// Runs a test body on a simulated LAN: the test, started by ctest outside any namespace, starts itself
// again through scripts/simlan with a fleet of its own, and that second run (inside the program-side
// namespace, next to kestrix-devsim) does the work. Needs root; the test is skipped otherwise.
namespace SimLanChild {

// Runs the event loop until done() holds or timeoutMs passed; returns done().
inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

inline bool inside()
{
    return qEnvironmentVariableIsSet("KESTRIX_SIMLAN_CHILD");
}

// Outside: runs the current test again inside a simulated LAN with this fleet (and further simlan
// options such as "--adapters 2"); the current test fails when that run fails. Skips when not root.
inline void runInside(const QByteArray& fleetJson, int timeoutMs, const QStringList& simlanOptions = {})
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "simulated LANs need root (network namespaces)";
    QTemporaryDir dir;
    const QString fleetPath = dir.filePath(QStringLiteral("fleet.json"));
    ASSERT_TRUE(TestSupport::writeFile(fleetPath, fleetJson));
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIX_SIMLAN_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("KESTRIX_BIN_DIR"), TestSupport::binDir());
    environment.insert(QStringLiteral("KESTRIX_HOME"), dir.path());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(TestSupport::sourceDir() + QStringLiteral("/scripts/simlan"),
              QStringList{QStringLiteral("run"), QStringLiteral("--fleet"), fleetPath} + simlanOptions +
                  QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=%1.%2")
                                  .arg(QString::fromLatin1(test->test_suite_name()),
                                       QString::fromLatin1(test->name()))});
    ASSERT_TRUE(run.waitForStarted()) << run.errorString().toStdString();
    const bool ended = run.waitForFinished(timeoutMs);
    if (!ended)
        run.kill(), run.waitForFinished();
    const QByteArray output = run.readAll();
    EXPECT_TRUE(ended) << "no result within " << timeoutMs << " ms";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Inside: the program-side adapters.
inline QStringList adapters()
{
    return qEnvironmentVariable("SIMLAN_ADAPTERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Inside: each simulated device as it is now, by upper-case colon MAC.
inline QHash<QString, QJsonObject> devices()
{
    const QString path = qEnvironmentVariable("SIMLAN_STATE");
    QFile::remove(path);
    ::kill(pid_t(qEnvironmentVariableIntValue("SIMLAN_DEVSIM_PID")), SIGUSR1);
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path) && waited.elapsed() < 5000)
        QThread::msleep(20);
    QFile file(path);
    QHash<QString, QJsonObject> devices;
    if (!file.open(QIODevice::ReadOnly))
        return devices;
    const QJsonArray list =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("devices")).toArray();
    for (const QJsonValue& device : list)
        devices.insert(device.toObject().value(QLatin1String("mac")).toString().toUpper(), device.toObject());
    return devices;
}

inline QString cameraMac(int index)
{
    return QStringLiteral("AA:BB:CC:01:%1:%2")
        .arg(index / 256, 2, 16, QLatin1Char('0'))
        .arg(index % 256, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A camera of a fleet file: address 198.18.0.(100 + index) (index below 150), user "admin" with
// password (empty while not activated).
inline QJsonObject camera(int index, bool active, const QString& password, int pwdStrengthType = 1)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("IPC")},
                       {QStringLiteral("mac"), cameraMac(index).toLower()},
                       {QStringLiteral("ip"), QStringLiteral("198.18.0.%1").arg(100 + index)},
                       {QStringLiteral("mask"), QStringLiteral("255.255.255.0")},
                       {QStringLiteral("gateway"), QStringLiteral("198.18.0.1")},
                       {QStringLiteral("dns"), QStringLiteral("198.18.0.1")},
                       {QStringLiteral("model"), QStringLiteral("KX-IPC-2230")},
                       {QStringLiteral("name"), QStringLiteral("cam%1").arg(index)},
                       {QStringLiteral("active"), active},
                       {QStringLiteral("pwdStrengthType"), pwdStrengthType},
                       {QStringLiteral("password"), password}};
}

inline QByteArray fleet(const QJsonArray& cameras)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), cameras}}).toJson();
}

} // namespace SimLanChild
