#pragma once

// Benchmarks that run discovery on a simulated LAN: the parent starts this same program again inside
// scripts/simlan with "--child" and the child's arguments; the child prints its figures as one JSON line.
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace SimLanBench {

inline void spin(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// The program-side adapters of the simulated LAN the child runs in.
inline QStringList adapters()
{
    return qEnvironmentVariable("SIMLAN_ADAPTERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Runs this program again inside a simulated LAN; null when that is not possible.
inline QJsonObject runChild(const QStringList& lanOptions, const QStringList& childArguments)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIX_BIN_DIR"), QCoreApplication::applicationDirPath());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral(KESTRIX_SOURCE_DIR "/scripts/simlan"),
              QStringList{QStringLiteral("run")} + lanOptions +
                  QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                              QStringLiteral("--child")} +
                  childArguments);
    if (!run.waitForFinished(10 * 60 * 1000) || run.exitCode() != 0)
        return {};
    const QList<QByteArray> lines = run.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
}

// In main, after the application object exists: when this process is a child, runs child with the
// arguments after "--child", prints its result and returns true.
template <typename Child> bool runAsChild(Child child)
{
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) != QLatin1String("--child"))
        return false;
    // The discovery log would drown the one line the parent reads.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QJsonObject result = child(args.mid(2));
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return true;
}

// False, after saying so, when the simulated LAN cannot be built here.
inline bool canRun(const char* benchmark)
{
    if (::geteuid() == 0)
        return true;
    std::printf("%s: skipped, the simulated LAN needs root (network namespaces)\n", benchmark);
    return false;
}

} // namespace SimLanBench
