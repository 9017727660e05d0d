/*
 * Reads the options shared by the online commands, runs the Qt event loop for them until a
 * condition holds, and escapes network text before it is printed. parse starts from the saved
 * settings and lets the command line override them, passing unknown words on in order for the
 * command's own parser.
 */
#include "CliOnline.h"

#include "CliCommand.h"
#include "CliDiscovery.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

namespace CliOnline {

int parse(const char* command, const QStringList& args, Options& options, QTextStream& err)
{
    // Loaded before the loop so that --server and --ca-file replace the saved values, not the
    // reverse.
    options.settings = OnlineSettings::load();
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--json")) {
            options.json = true;
        } else if (arg == QLatin1String("--server")) {
            // args.value(++i) gives an empty string when the option is the last word, instead of
            // reading past the end.
            const QUrl base(args.value(++i), QUrl::StrictMode);
            if (!isWebAddress(base)) {
                err << "kestrix-cli " << command << ": --server wants an http or https base address\n";
                return CliUsage;
            }
            options.settings.useServer(base);
        } else if (arg == QLatin1String("--ca-file")) {
            const QString file = args.value(++i);
            // An empty name is refused explicitly, so "--ca-file" as the last word fails here too.
            if (file.isEmpty() || !QFileInfo(file).isReadable()) {
                err << "kestrix-cli " << command << ": --ca-file wants a readable PEM file\n";
                return CliUsage;
            }
            options.settings.extraCaFile = file;
        } else {
            // Unknown words, including a command's own options and their values, go to rest in
            // their original order.
            options.rest << arg;
        }
    }
    return CliOk;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const bool reached = CliDiscovery::waitUntil(done, timeoutMs);
    // Deletions queued with deleteLater during the wait are carried out here; the wait's own
    // result is returned unchanged.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return reached;
}

QString terminalSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            safe += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    return safe;
}

} // namespace CliOnline
