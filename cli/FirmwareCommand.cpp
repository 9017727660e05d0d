// kestrix-cli firmware list|download: the maker's firmware directory, and resumable downloads from it.
#include "CliCommand.h"
#include "CliOnline.h"
#include "online/FirmwareCatalogue.h"
#include "online/FirmwareDownloadManage.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <unistd.h>

namespace {

// An upper bound for fetching the listing; the download itself waits without a fixed limit.
constexpr int kListWaitMs = 60000;

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli firmware list [--json] [--to DIR] [--server BASE-URL] [--ca-file FILE]\n"
              "       kestrix-cli firmware download NAME [--to DIR] [--server BASE-URL] [--ca-file FILE]\n"
              "Lists the firmware files of the maker's download directory, or downloads one into DIR\n"
              "(default: the current folder). An interrupted download resumes when started again.\n"
              "Exit codes: 0 done, 1 failed (offline, not listed, transfer failed), 2 wrong usage.\n";
}

bool fetchListing(const OnlineSettings& settings, QNetworkAccessManager& network, FirmwareListing& listing,
                  QTextStream& err)
{
    // The catalogue is the context object of both connections, so the lambdas, which capture
    // locals by reference, are disconnected when it goes out of scope at the end of this function.
    FirmwareCatalogue catalogue(&network, settings);
    bool done = false;
    bool ok = false;
    // On success the listing is copied out and both flags are set; ok is set only here.
    QObject::connect(&catalogue, &FirmwareCatalogue::listed, &catalogue, [&](const FirmwareListing& found) {
        listing = found;
        ok = true;
        done = true;
    });
    QObject::connect(
        &catalogue, &FirmwareCatalogue::failed, &catalogue, [&](bool offline, const QString& error) {
            err << "kestrix-cli firmware: "
                << (offline ? QStringLiteral("Network is not available.") : CliOnline::terminalSafe(error))
                << '\n';
            done = true;
        });
    catalogue.refresh();
    // On a timeout done stays false and ok stays false, so the caller sees a failure after this
    // message.
    if (!CliOnline::waitFor([&] { return done; }, kListWaitMs))
        err << "kestrix-cli firmware: no answer from the web site\n";
    // Refused links are reported even when fetching failed or timed out; the listing is then
    // whatever was copied, possibly empty.
    for (const QString& refused : listing.refused)
        err << "kestrix-cli firmware: ignored link " << CliOnline::terminalSafe(refused) << '\n';
    return ok;
}

int list(const CliOnline::Options& options, const QString& folder, CliContext& context)
{
    // Each command makes its own access manager on the stack, and fetchListing borrows it only for
    // the duration of the call.
    QNetworkAccessManager network;
    FirmwareListing listing;
    if (!fetchListing(options.settings, network, listing, context.err))
        return CliFailed;
    QJsonArray rows;
    for (const FirmwareEntry& entry : listing.entries) {
        // Only the existence of a file with that name in the folder is checked, not its size or
        // content.
        const bool downloaded = QFileInfo::exists(QDir(folder).filePath(entry.fileName));
        if (options.json) {
            rows.append(QJsonObject{{QStringLiteral("name"), entry.fileName},
                                    {QStringLiteral("url"), entry.url.toString()},
                                    {QStringLiteral("downloaded"), downloaded}});
        } else {
            // leftJustified pads the name to 40 characters but does not cut longer ones, so those
            // push the rest of the row to the right.
            context.out << CliOnline::terminalSafe(entry.fileName).leftJustified(40) << ' '
                        << (downloaded ? "Downloaded " : "New Version") << ' '
                        << CliOnline::terminalSafe(entry.url.toString()) << '\n';
        }
    }
    if (options.json)
        context.out << QJsonDocument(rows).toJson(QJsonDocument::Indented);
    return CliOk;
}

int download(const CliOnline::Options& options, const QString& name, const QString& folder,
             CliContext& context)
{
    QNetworkAccessManager network;
    FirmwareListing listing;
    if (!fetchListing(options.settings, network, listing, context.err))
        return CliFailed;
    // The name must match a listed file exactly (case-sensitive); the download URL is then taken
    // from the listing, not built from the name.
    const auto found = std::find_if(listing.entries.cbegin(), listing.entries.cend(),
                                    [&](const FirmwareEntry& entry) { return entry.fileName == name; });
    if (found == listing.entries.cend()) {
        context.err << "kestrix-cli firmware: '" << CliOnline::terminalSafe(name) << "' is not listed\n";
        return CliFailed;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        context.err << "kestrix-cli firmware: can not create " << folder << '\n';
        return CliFailed;
    }
    const QString target = QDir(folder).absoluteFilePath(found->fileName);
    FirmwareDownloadManage manager(&network, options.settings);
    // Progress goes to standard error only when that is a terminal, so redirected output stays
    // free of carriage-return lines.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    int lastPercent = -1;
    QObject::connect(&manager, &FirmwareDownloadManage::signalDownloadProcess, &manager,
                     [&](qint64 received, qint64 total) {
                         // Without a known total (0 or less) no percentage can be computed, and
                         // nothing is shown.
                         if (!terminal || total <= 0)
                             return;
                         // Integer percent, e.g. 1536 of 6144 bytes gives 25; the multiplication
                         // is done in 64 bits before dividing.
                         const int percent = static_cast<int>(received * 100 / total);
                         // The line is redrawn only when the whole percent changes, not on every
                         // chunk.
                         if (percent == lastPercent)
                             return;
                         lastPercent = percent;
                         // '\r' returns to the start of the line, so each update overwrites the
                         // previous one, and flush makes it visible right away.
                         context.err << '\r' << found->fileName << "  " << percent << "% (" << received
                                     << " of " << total << " bytes)" << Qt::flush;
                     });
    bool done = false;
    // Starts as Failed, so if the wait ends without signalReplyFinished the download is reported
    // as failed.
    int result = FirmwareDownloadManage::Failed;
    QString error;
    QObject::connect(&manager, &FirmwareDownloadManage::signalReplyFinished, &manager,
                     [&](int code, const QString& why) {
                         result = code;
                         error = why;
                         done = true;
                     });
    // Busy is the only start result that stops here; any other result goes on to wait for
    // signalReplyFinished.
    if (manager.downloadFile(found->url, target) == FirmwareDownloadManage::Busy) {
        context.err << "kestrix-cli firmware: " << found->fileName << " is already being downloaded\n";
        return CliFailed;
    }
    // The stall time-out ends a transfer that stops moving, so this wait ends too.
    CliOnline::waitFor([&] { return done; }, std::numeric_limits<int>::max());
    // The progress line has no newline of its own, so one is added only when at least one update
    // was printed.
    if (terminal && lastPercent >= 0)
        context.err << '\n';
    if (result != FirmwareDownloadManage::Success) {
        context.err << "kestrix-cli firmware: download failed: " << CliOnline::terminalSafe(error)
                    << " (run again to resume)\n";
        return CliFailed;
    }
    // Like decrypt, only the absolute path of the written file goes to standard output.
    context.out << target << '\n';
    return CliOk;
}

int runFirmware(const QStringList& args, CliContext& context)
{
    // With no arguments the usage is an error (standard error, CliUsage); with --help or -h
    // anywhere it is the answer (standard output, CliOk).
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printUsage(args.isEmpty() ? context.err : context.out);
        return args.isEmpty() ? CliUsage : CliOk;
    }
    CliOnline::Options options;
    // The common options are taken first, so the loop below sees only the firmware command's own
    // words.
    if (const int code = CliOnline::parse("firmware", args, options, context.err); code != CliOk)
        return code;
    QString folder = QDir::currentPath();
    QStringList words;
    for (int i = 0; i < options.rest.size(); ++i) {
        // A repeated --to keeps the last folder; as the last word it yields an empty string and is
        // refused.
        if (options.rest[i] == QLatin1String("--to")) {
            folder = options.rest.value(++i);
            if (folder.isEmpty()) {
                context.err << "kestrix-cli firmware: --to wants a folder\n";
                return CliUsage;
            }
        } else if (options.rest[i].startsWith(QLatin1Char('-'))) {
            context.err << "kestrix-cli firmware: unexpected option '" << options.rest[i] << "'\n";
            return CliUsage;
        } else {
            words << options.rest[i];
        }
    }
    // "list" must be the only bare word; e.g. "list extra" falls through to the usage.
    if (words == QStringList{QStringLiteral("list")})
        return list(options, folder, context);
    // download prints a path, not JSON, so --json with download is refused as wrong usage.
    if (words.size() == 2 && words[0] == QLatin1String("download") && !options.json)
        return download(options, words[1], folder, context);
    printUsage(context.err);
    return CliUsage;
}

const CliCommandRegistration registration{"firmware", "list and download the maker's firmware files",
                                          &runFirmware};

} // namespace
