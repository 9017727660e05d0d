/*
 * Entry point: builds the Qt application, strips --verbose, loads the configuration, then hands
 * the first argument to the registered command of that name with the remaining arguments and
 * returns its exit code. --version and --help are answered before any command; no arguments or an
 * unknown command prints the usage to standard error and returns CliUsage.
 */
#include "CliCommand.h"
#include "base/AppConfig.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <cstdio>

namespace {

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli [--version] COMMAND [ARGS] [--verbose]\n\nCommands:\n";
    for (const CliCommand& command : cliCommands())
        stream << "  " << command.name.leftJustified(12) << command.summary << '\n';
    stream << "\nRun 'kestrix-cli COMMAND --help' for the options of a command. --verbose (or the\n"
              "environment setting QT_LOGGING_RULES=\"default.debug=true\") adds the debug log on standard\n"
              "error; without it standard error holds only what the command has to say.\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrix Tools"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The command name and json flag are filled in below once a command matches.
    CliContext context{out, err, QString(), false};

    QStringList args = QCoreApplication::arguments().mid(1);
    // The developers' debug lines would bury a command's own messages; the environment's logging
    // rules are applied after these and can bring them back.
    if (args.removeAll(QStringLiteral("--verbose")) == 0)
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    // Resources and configuration are loaded before dispatch because --version and the commands
    // read AppConfig::current().
    registerResourceBundle();
    AppConfig::setCurrent(AppConfig::load());

    if (args.isEmpty()) {
        printUsage(err);
        return CliUsage;
    }
    const QString first = args.takeFirst();
    if (first == QLatin1String("--version")) {
        out << AppConfig::current().version << '\n';
        return CliOk;
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        printUsage(out);
        return CliOk;
    }
    for (const CliCommand& command : cliCommands()) {
        if (command.name != first)
            continue;
        context.command = command.name;
        // json is true when --json appears anywhere among the command's own arguments; args no
        // longer hold the command name, which takeFirst removed.
        context.json = args.contains(QStringLiteral("--json"));
        const int code = command.run(args, context);
        // Objects a command let go of (network connections among them) are freed before the end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return code;
    }
    err << "kestrix-cli: unknown command '" << first << "'\n";
    printUsage(err);
    return CliUsage;
}
