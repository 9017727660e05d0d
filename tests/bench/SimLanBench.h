#pragma once

// Benchmarks that measure on a simulated LAN run themselves again inside scripts/simlan with
// "--child ..." and read the one JSON line that run prints last.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace SimLanBench {

// Outside: runs this program with "--child" and childArguments inside a simulated LAN made with
// lanOptions; null when that is not possible.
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

} // namespace SimLanBench
