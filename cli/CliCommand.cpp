#include "CliCommand.h"

namespace {
QList<CliCommand>& registry()
{
    static QList<CliCommand> commands;
    return commands;
}
} // namespace

CliCommandRegistration::CliCommandRegistration(const char* name, const char* summary, CliRunner run)
{
    registry().append({QString::fromUtf8(name), QString::fromUtf8(summary), std::move(run)});
}

const QList<CliCommand>& cliCommands()
{
    return registry();
}
