#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Helpers shared by the tests.
namespace TestSupport {

// Folder of the built programs (kestrix-tools, kestrix-cli, kestrix-devsim, rcc/, Lang/).
QString binDir();
// Folder of checked-in test fixtures (tests/data).
QString dataDir();
// Root of the source tree.
QString sourceDir();

// Writes text (UTF-8) to path, creating folders; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// What a program of the build did when run to its end.
struct ProgramRun
{
    int exitCode = -1; // -1 when it did not end normally within a minute
    QByteArray out;
    QByteArray err;
};

// Runs program (a file of binDir()) with args, input on its standard input and, when home is given,
// KESTRIX_HOME set to it.
ProgramRun runProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                      const QString& home = {});

} // namespace TestSupport
