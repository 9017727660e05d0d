#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <functional>

// Sub-commands of kestrix-cli register themselves from their own source file:
//   static const CliCommandRegistration reg{"calc", "bandwidth and storage calculators", &runCalc};
// The runner gets the arguments after the command name and returns the exit code
// (0 success, 1 refused or failed, 2 wrong usage; commands may define more).
struct CliContext
{
    QTextStream& out;
    QTextStream& err;
    QString command;   // the command's name, for its messages
    bool json = false; // --json was given: every outcome is also printed as JSON
};

using CliRunner = std::function<int(const QStringList& args, CliContext& context)>;

struct CliCommand
{
    QString name;
    QString summary;
    CliRunner run;
};

class CliCommandRegistration
{
public:
    CliCommandRegistration(const char* name, const char* summary, CliRunner run);
};

const QList<CliCommand>& cliCommands();

// Exit codes shared by the commands.
enum CliExit
{
    CliOk = 0,
    CliFailed = 1,
    CliUsage = 2
};

// Ends a command that could not do its work: "kestrix-cli COMMAND: message" (and each problem on a
// line of its own) on standard error and, with --json, the object {"ok": false, "exitCode": N,
// "error": message, "problems": [...]} plus the fields of extra on standard output, so that a script
// reading the output always gets a document. Returns exitCode.
int cliStop(CliContext& context, int exitCode, const QString& message, const QStringList& problems = {},
            const QJsonObject& extra = {});
