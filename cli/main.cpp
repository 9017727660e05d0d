#include "CliCommand.h"
#include "base/AppConfig.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>

namespace {

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli [--version] COMMAND [ARGS]\n\nCommands:\n";
    for (const CliCommand& command : cliCommands())
        stream << "  " << command.name.leftJustified(12) << command.summary << '\n';
    stream << "\nRun 'kestrix-cli COMMAND --help' for the options of a command.\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrix Tools"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliContext context{out, err};

    registerResourceBundle();
    AppConfig::setCurrent(AppConfig::load());

    QStringList args = QCoreApplication::arguments().mid(1);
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
        if (command.name == first) {
            const int code = command.run(args, context);
            // Objects a command let go of (network connections among them) are freed before the end.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return code;
        }
    }
    err << "kestrix-cli: unknown command '" << first << "'\n";
    printUsage(err);
    return CliUsage;
}
