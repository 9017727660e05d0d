// kestrix-cli nvr: finds recorders by both discovery paths and reboots, resets or sets the time of
// recorders by MAC over the raw-Ethernet control protocol, with one result per recorder.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliRecorders.h"
#include "CliSecretInput.h"
#include "NvrRecorderFinder.h"
#include "NvrUpgradeCommand.h"
#include "base/Clock.h"
#include "base/CsvText.h"
#include "discovery/DiscoveryService.h"
#include "discovery/records/ZvMac.h"
#include "nvr/NvrControlSession.h"
#include "nvr/NvrControlSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

// Every batch ends by its own time-out; this only keeps a broken event loop from hanging the command.
constexpr int kBatchWaitMs = NvrBatchBook::kTimeoutMs + 5000;

void printUsage(QTextStream& stream)
{
    stream
        << "Usage: kestrix-cli nvr search [--json | --csv] [--adapter NAME] [--wait SECONDS]\n"
           "       kestrix-cli nvr reboot|reset (--mac MAC ... | --all) [--user U] [--json]\n"
           "       kestrix-cli nvr set-time (--mac MAC ... | --all) [--time ISO-8601] [--user U] [--json]\n"
           "                   [--adapter NAME] [--wait SECONDS]\n"
           "       kestrix-cli nvr modify|status ... (see kestrix-cli nvr modify --help)\n";
    // The upgrade usage sits between the synopsis and the description so that all subcommands are
    // listed first.
    printNvrUpgradeUsage(stream);
    stream
        << "\n"
           "search lists every recorder found by discovery or by the recorders' own raw-Ethernet\n"
           "protocol, one row per recorder. reboot, reset and set-time address recorders by MAC over that\n"
           "protocol (--all: every recorder found within --wait seconds, default 5); set-time sends this\n"
           "computer's time unless --time gives another. The password is read from standard input.\n"
           "upgrade sends one firmware file (\".bin\", or a \".zip\" holding it) to recorders by MAC through "
           "the\n"
           "recorder library, or the recovery upload for recorders that refuse its login; --max bounds how\n"
           "many run at once (default NvrUpgrade/MAXCOUNT of config.cfg).\n"
           "Exit codes: 0 every recorder succeeded, 1 any failed or nothing could be sent, 2 wrong usage.\n";
}

// Filled by parseArguments for search, reboot, reset and set-time; modify, status and upgrade are
// handed off before these options are parsed.
struct Options
{
    QString action;
    QStringList macs;
    bool all = false;
    QString user = QStringLiteral("admin");
    // Defaults to the moment Options is constructed, so set-time without --time sends the time at
    // which the command started parsing.
    QDateTime time = QDateTime::currentDateTime();
    // Allowed only for search; for any other action --csv falls through to the unknown-option
    // refusal.
    bool csv = false;
    CliDiscovery::CommonOptions common;
};

// The action must be the first argument; runNvr dispatches upgrade, modify and status before
// calling this, so they never reach the list check even though its message names upgrade.
int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    const QStringList actions = {QStringLiteral("search"), QStringLiteral("reboot"), QStringLiteral("reset"),
                                 QStringLiteral("set-time")};
    if (args.isEmpty() || !actions.contains(args.first()))
        return cliStop(context, CliUsage,
                       QStringLiteral("give one of search, reboot, reset, set-time, upgrade"));
    options.action = args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return cliStop(context, CliUsage, QStringLiteral("%1 needs a valid value").arg(arg));
        // --json is skipped here because context.json already carries it, as the check below reads
        // it.
        if (common > 0 || arg == QLatin1String("--json"))
            continue;
        if (arg == QLatin1String("--csv") && options.action == QLatin1String("search")) {
            options.csv = true;
            continue;
        }
        // --all is taken only for actions that send requests; for search it reaches the refusal
        // below.
        if (arg == QLatin1String("--all") && options.action != QLatin1String("search")) {
            options.all = true;
            continue;
        }
        const bool valued = arg == QLatin1String("--mac") || arg == QLatin1String("--user") ||
                            (arg == QLatin1String("--time") && options.action == QLatin1String("set-time"));
        // search takes none of --mac, --user or --time, and --time is refused for every action but
        // set-time.
        if (!valued || options.action == QLatin1String("search"))
            return cliStop(context, CliUsage, QStringLiteral("unknown option '%1'").arg(arg));
        if (i + 1 >= args.size())
            return cliStop(context, CliUsage, QStringLiteral("%1 needs a value").arg(arg));
        const QString& value = args.at(++i);
        if (arg == QLatin1String("--user")) {
            options.user = value;
        } else if (arg == QLatin1String("--time")) {
            // Only ISO-8601 text parses; anything else leaves an invalid time and is a usage
            // error.
            options.time = QDateTime::fromString(value, Qt::ISODate);
            if (!options.time.isValid())
                return cliStop(context, CliUsage, QStringLiteral("'%1' is not an ISO-8601 time").arg(value));
        } else {
            quint8 mac[6];
            if (!ZvMac::fromColonText(value, mac))
                return cliStop(context, CliUsage, QStringLiteral("'%1' is not a MAC address").arg(value));
            // Each MAC is stored in display form, and a MAC given twice is kept twice.
            options.macs.append(ZvMac::toDisplay(mac));
        }
    }
    if (context.json && options.csv)
        return cliStop(context, CliUsage, QStringLiteral("choose one of --json and --csv"));
    // Refused when both --all and --mac are given or neither is, for every action but search.
    if (options.action != QLatin1String("search") && options.all == !options.macs.isEmpty())
        return cliStop(context, CliUsage, QStringLiteral("give --mac or --all"));
    const QStringList unknown = CliDiscovery::unknownAdapters(options.common.adapters);
    if (!unknown.isEmpty())
        return cliStop(context, CliUsage,
                       QStringLiteral("no such network adapter: ") + unknown.join(QStringLiteral(", ")));
    return CliOk;
}

// Tells which search saw the recorder; it falls back to "control" whenever discovery did not see
// it.
QString via(const Recorder& recorder)
{
    if (recorder.byDiscovery && recorder.byControl)
        return QStringLiteral("both");
    return recorder.byDiscovery ? QStringLiteral("discovery") : QStringLiteral("control");
}

// Rows are built once and then printed as JSON, CSV or plain text, in that order of precedence.
void printRecorders(const QMap<QString, Recorder>& recorders, const Options& options, CliContext& context)
{
    const QStringList header = {QStringLiteral("mac"),      QStringLiteral("ip"),   QStringLiteral("mask"),
                                QStringLiteral("gateway"),  QStringLiteral("port"), QStringLiteral("model"),
                                QStringLiteral("firmware"), QStringLiteral("name"), QStringLiteral("via")};
    QList<QStringList> rows;
    // The map is ordered by key, so rows come out sorted by the map's keys.
    for (const Recorder& r : recorders) {
        const ZvNvrCtrl& n = r.record;
        rows.append({n.mac(), n.ipv4Address(), n.subnetMask(), n.gateway(), QString::number(n.httpPort()),
                     n.model(), n.software(), n.deviceName(), via(r)});
    }
    if (context.json) {
        QJsonArray list;
        for (const QStringList& row : qAsConst(rows)) {
            QJsonObject object;
            for (int c = 0; c < header.size(); ++c)
                object.insert(header[c], c == 4 ? QJsonValue(row[c].toInt()) : QJsonValue(row[c]));
            list.append(object);
        }
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("exitCode"), CliOk},
                                                 {QStringLiteral("recorders"), list}})
                           .toJson(QJsonDocument::Indented);
        return;
    }
    if (options.csv) {
        context.out << CsvText::line(header);
        for (const QStringList& row : qAsConst(rows))
            context.out << CsvText::line(row);
        return;
    }
    for (const QStringList& row : qAsConst(rows))
        context.out << row.join(QLatin1Char(' ')) << '\n';
    // The count line is printed only in plain text, so CSV and JSON output hold nothing but the
    // data.
    context.out << rows.size() << " recorder(s)\n";
}

// Anything but reboot or reset maps to SetTime; search never calls this, so in practice only
// set-time reaches the last line.
NvrBatchKind kindOf(const QString& action)
{
    if (action == QLatin1String("reboot"))
        return NvrBatchKind::Reboot;
    if (action == QLatin1String("reset"))
        return NvrBatchKind::Reset;
    return NvrBatchKind::SetTime;
}

// The password is read before the search, so the prompt does not wait behind the search time.
int runBatch(NvrControlSession& session, const Options& options, CliContext& context)
{
    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "Recorder password: ");
    if (!password)
        return cliStop(context, CliUsage, QString::fromLatin1(CliSecretInput::kNulRefused));
    const QMap<QString, Recorder> found =
        findRecorders(&session, options.common.adapters, options.macs, options.common.waitMs);
    QList<NvrBatchTarget> targets;
    // With --mac, a MAC the search did not see still becomes a target, with the address of a
    // default-constructed Recorder.
    const QStringList macs = options.all ? QStringList(found.keys()) : options.macs;
    for (const QString& mac : macs)
        targets.append(NvrBatchTarget{mac, found.value(mac).record.ipv4Address()});
    // Only --all with nothing found leaves this empty, since parseArguments requires --mac or
    // --all.
    if (targets.isEmpty())
        return cliStop(context, CliFailed, QStringLiteral("no recorder was found"));

    QList<NvrBatchLine> lines;
    // Connected before runBatch so that no line emitted during the batch is missed.
    QObject::connect(&session, &NvrControlSession::batchLine,
                     [&](const NvrBatchLine& line) { lines.append(line); });
    const NvrBatchKind kind = kindOf(options.action);
    // A non-empty string is the session's reason for refusing to start the batch.
    const QString refused = session.runBatch(kind, targets, options.user, QString::fromUtf8(*password),
                                             NvrControlSession::systemTime(options.time));
    if (!refused.isEmpty())
        return cliStop(context, CliFailed, refused);
    // Returns once the batch of this kind stops running, or after kBatchWaitMs at most.
    CliDiscovery::waitUntil([&] { return !session.isRunning(kind); }, kBatchWaitMs);

    // The report gets the collected lines and how many targets were sent.
    return reportBatch(lines, targets.size(), context);
}

// Order of dispatch: modify and status first, so their own --help applies, then general help, then
// upgrade, then the actions parsed here.
int runNvr(const QStringList& args, CliContext& context)
{
    if (!args.isEmpty() && isNvrNetworkAction(args.first()))
        return runNvrNetwork(args, context);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printUsage(context.out);
        return CliOk;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("upgrade")) {
        const int upgraded = runNvrUpgrade(args.mid(1), context);
        // A usage error from upgrade is followed by the general usage as well.
        if (upgraded == CliUsage)
            printUsage(context.err);
        return upgraded;
    }
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk) {
        printUsage(context.err);
        return parsed;
    }
    // Only the adapters named with --adapter, if any, are used by the session.
    NamedAdapterTable table(options.common.adapters);
    NvrControlSession session(CaptureOpener::promiscuous(), table, Clock::system());
    session.setDeviceText(NvrControlSettings::deviceText());
    QString reason;
    // A session that fails to start leaves its reason in reason; search still goes on with
    // discovery alone.
    const bool started = session.start(&reason);
    if (options.action == QLatin1String("search")) {
        if (!started)
            context.err << "kestrix-cli nvr: the recorders' own search is off: " << reason << '\n';
        // An empty MAC list asks for every recorder that answers within waitMs.
        printRecorders(findRecorders(&session, options.common.adapters, {}, options.common.waitMs), options,
                       context);
        // search succeeds even when no recorder is found.
        return CliOk;
    }
    // Without raw frames no request can reach a recorder: say why now instead of waiting for time-outs.
    if (!started)
        return cliStop(context, CliFailed, reason);
    return runBatch(session, options, context);
}

// Makes runNvr reachable as "kestrix-cli nvr".
const CliCommandRegistration registration{"nvr", "search recorders; reboot, reset or set their time by MAC",
                                          &runNvr};

} // namespace
