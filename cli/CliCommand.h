#pragma once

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
