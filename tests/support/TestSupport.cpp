/*
 * Resolves the build's folders from macros fixed at compile time, and runs built programs as child
 * processes. Each run's exit code and both output streams are captured, so tests can assert on
 * what a command-line program did.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace TestSupport {

QString binDir()
{
    return QStringLiteral(KESTRIX_BIN_DIR);
}

QString dataDir()
{
    return QStringLiteral(KESTRIX_TEST_DATA);
}

QString sourceDir()
{
    return QStringLiteral(KESTRIX_SOURCE_DIR);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

ProgramRun runProgram(const QString& program, const QStringList& args, const QByteArray& input,
                      const QString& home)
{
    QProcess process;
    // Only when a home is given is the environment replaced: the child gets the full system
    // environment plus KESTRIX_HOME. Otherwise it inherits the test's environment unchanged.
    if (!home.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRIX_HOME"), home);
        process.setProcessEnvironment(environment);
    }
    process.start(binDir() + QLatin1Char('/') + program, args);
    // The input is written and the channel closed before waiting, so a program that reads standard
    // input to its end sees end of file and can exit.
    process.write(input);
    process.closeWriteChannel();
    ProgramRun run;
    // exitCode stays -1 on a timeout or a crash. Output is read in every case, so a failing run
    // still shows what it printed.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace TestSupport
