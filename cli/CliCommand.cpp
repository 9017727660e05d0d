/*
 * Holds the list of sub-commands that registration objects add at start-up, and writes the failure
 * report that commands end with.
 */
#include "CliCommand.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// A function-local static is built on first use, so registrations in other source files can append
// to it whatever order their statics are initialised in.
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

int cliStop(CliContext& context, int exitCode, const QString& message, const QStringList& problems,
            const QJsonObject& extra)
{
    context.err << "kestrix-cli " << context.command << ": " << message << '\n';
    for (const QString& problem : problems)
        context.err << problem << '\n';
    if (context.json) {
        // extra is copied first, so ok, exitCode, error and problems overwrite any field of the
        // same name in it.
        QJsonObject report = extra;
        report.insert(QStringLiteral("ok"), false);
        report.insert(QStringLiteral("exitCode"), exitCode);
        report.insert(QStringLiteral("error"), message);
        report.insert(QStringLiteral("problems"), QJsonArray::fromStringList(problems));
        context.out << QJsonDocument(report).toJson(QJsonDocument::Indented);
    }
    return exitCode;
}
