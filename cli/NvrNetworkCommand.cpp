// kestrix-cli nvr modify / nvr status: readdresses recorders by MAC over the raw-Ethernet control
// protocol (from the camera site plan's columns or from options), and asks each recorder whether it
// takes our login, how long it has been running and how many of its cameras are connected.
#include "CliRecorders.h"
#include "CliSecretInput.h"
#include "NvrRecorderFinder.h"
#include "base/Clock.h"
#include "discovery/records/ZvMac.h"
#include "ipc/AddressPlan.h"
#include "ipc/ModifyPlan.h"
#include "nvr/NvrControlSession.h"
#include "nvr/NvrControlSettings.h"
#include "nvr/NvrModifyForm.h"
#include "nvr/status/NvrStatusQuery.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QThreadPool>

namespace {

// Upper bound for waiting on the modify batch: the batch's own time-out plus five seconds.
constexpr int kBatchWaitMs = NvrBatchBook::kTimeoutMs + 5000;
// At most eight recorders are queried at the same time, each on a worker thread of its own.
constexpr int kParallelQueries = 8;

void printUsage(QTextStream& stream)
{
    stream
        << "Usage: kestrix-cli nvr modify --plan FILE.csv [OPTIONS]\n"
           "       kestrix-cli nvr modify --mac MAC --ip IP --netmask MASK --gateway GW --dns DNS --port "
           "PORT\n"
           "                              [--name NAME] [OPTIONS]\n"
           "       kestrix-cli nvr status [--mac MAC ...] [--client-port N] [OPTIONS]\n"
           "modify gives recorders new network settings over the recorders' raw-Ethernet protocol. The\n"
           "plan has the columns of the camera plan (mac,name,ip,netmask,gateway,dns,port); an empty name\n"
           "keeps the recorder's name. Nothing is sent when a recorder is not found or not activated, a\n"
           "row breaks a field rule, a name holds ';', or two rows or another device share an address.\n"
           "status logs in to every recorder found (or those named) and prints the login result, the\n"
           "uptime and the cameras connected of all.\n"
           "The password is read from standard input.\n"
           "Options: --user NAME (default admin), --adapter NAME, --wait SECONDS (default 5), --json\n"
           "Exit codes: 0 every recorder succeeded, 1 any refused or failed, 2 wrong usage.\n";
}

// planPath and single are used only by modify, and macs and clientPort only by status.
struct Options
{
    QString action;
    QString planPath;
    ModifyPlan::Entry single;
    QStringList macs;
    QString user = QStringLiteral("admin");
    // The default can be replaced with --client-port; it is validated after parsing.
    int clientPort = kNvrClientPort;
    CliDiscovery::CommonOptions common;
};

// args.first() is modify or status, since runNvr hands over only after isNvrNetworkAction, which
// also makes args non-empty.
int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    options.action = args.first();
    const bool modify = options.action == QLatin1String("modify");
    NetworkInputRules::Settings& settings = options.single.settings;
    QString clientPort;
    QHash<QString, QString*> valued{{QStringLiteral("--user"), &options.user}};
    // The plan and address options exist only for modify; status accepts --client-port instead.
    if (modify)
        valued.insert({{QStringLiteral("--plan"), &options.planPath},
                       {QStringLiteral("--mac"), &options.single.mac},
                       {QStringLiteral("--ip"), &settings.ipAddress},
                       {QStringLiteral("--netmask"), &settings.netmask},
                       {QStringLiteral("--gateway"), &settings.gateway},
                       {QStringLiteral("--dns"), &settings.dns},
                       {QStringLiteral("--port"), &settings.port},
                       {QStringLiteral("--name"), &settings.deviceName}});
    else
        valued.insert(QStringLiteral("--client-port"), &clientPort);
    // Starts at 1 because the first argument is the action.
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return cliStop(context, CliUsage, arg + QStringLiteral(" needs a valid value"));
        if (common > 0 || arg == QLatin1String("--json"))
            continue;
        // For status, --mac is repeatable and collected in a list; for modify it is a single value
        // in the table, where the last one given wins.
        const bool statusMac = !modify && arg == QLatin1String("--mac");
        if (!valued.contains(arg) && !statusMac)
            return cliStop(context, CliUsage, QStringLiteral("unknown option ") + arg);
        if (i + 1 >= args.size())
            return cliStop(context, CliUsage, arg + QStringLiteral(" needs a value"));
        const QString& value = args.at(++i);
        if (!statusMac) {
            *valued.value(arg) = value;
            continue;
        }
        quint8 mac[6];
        if (!ZvMac::fromColonText(value, mac))
            return cliStop(context, CliUsage, QStringLiteral("'%1' is not a MAC address").arg(value));
        options.macs.append(ZvMac::toDisplay(mac));
    }
    // e.g. "70000" parses but is refused as too large, and "abc" fails to parse; both give the
    // same usage error.
    if (!clientPort.isEmpty()) {
        bool ok = false;
        options.clientPort = clientPort.toInt(&ok);
        if (!ok || options.clientPort < 1 || options.clientPort > 65535)
            return cliStop(context, CliUsage, QStringLiteral("--client-port wants 1 to 65535"));
    }
    if (modify) {
        const bool single = !options.single.mac.isEmpty();
        const bool complete = !settings.ipAddress.isEmpty() && !settings.netmask.isEmpty() &&
                              !settings.gateway.isEmpty() && !settings.dns.isEmpty() &&
                              !settings.port.isEmpty();
        // Same rule as the camera command: exactly one of --plan and a complete --mac set, with
        // --name optional.
        if (options.planPath.isEmpty() == !single || (single && !complete))
            return cliStop(context, CliUsage,
                           QStringLiteral("give either --plan FILE or --mac with --ip, --netmask, --gateway, "
                                          "--dns and --port"));
    }
    const QStringList unknown = CliDiscovery::unknownAdapters(options.common.adapters);
    if (!unknown.isEmpty())
        return cliStop(context, CliUsage,
                       QStringLiteral("no such network adapter: ") + unknown.join(QStringLiteral(", ")));
    return CliOk;
}

// The plan's rows, from the file or the options; CliOk or the exit code after saying why not.
int readEntries(const Options& options, QList<ModifyPlan::Entry>& entries, CliContext& context)
{
    // No plan means parseArguments accepted a single --mac; field rules and plan-wide checks for
    // these rows run later, in runModify, once the recorders are known.
    if (options.planPath.isEmpty()) {
        quint8 mac[6];
        if (!ZvMac::fromColonText(options.single.mac, mac))
            return cliStop(context, CliUsage,
                           QStringLiteral("'%1' is not a MAC address").arg(options.single.mac));
        entries.append(options.single);
        entries.last().mac = ZvMac::toDisplay(mac);
        return CliOk;
    }
    QFile file(options.planPath);
    if (!file.open(QIODevice::ReadOnly))
        return cliStop(context, CliUsage,
                       QStringLiteral("cannot read %1: %2").arg(options.planPath, file.errorString()));
    const ModifyPlan::Plan plan = ModifyPlan::parse(file.read(ModifyPlan::kMaxBytes + 1));
    // The parse errors are passed on as they are, without the file path in front.
    if (!plan.ok())
        return cliStop(context, CliFailed, QStringLiteral("the plan cannot be used; nothing was sent"),
                       plan.errors);
    entries = plan.entries;
    return CliOk;
}

int runModify(NvrControlSession& session, const Options& options, const QString& password,
              CliContext& context)
{
    QList<ModifyPlan::Entry> entries;
    const int read = readEntries(options, entries, context);
    if (read != CliOk)
        return read;
    QStringList wanted;
    for (const ModifyPlan::Entry& entry : qAsConst(entries))
        wanted.append(entry.mac);
    const QMap<QString, Recorder> found =
        findRecorders(&session, options.common.adapters, wanted, options.common.waitMs);

    // Every check runs before anything is sent: the plan goes out whole or not at all.
    QStringList problems;
    QList<ZvNvrCtrl> records;
    // Rows are changed in place: an empty name takes the recorder's current name, and
    // AddressPlan::check below sees that name.
    for (ModifyPlan::Entry& entry : entries) {
        // A missing recorder is recorded as a problem and the loop goes on, so one refusal lists
        // every missing and every invalid row together.
        if (!found.contains(entry.mac)) {
            problems.append(AddressPlan::rowLabel(entry) + QStringLiteral(": not found on the network"));
            continue;
        }
        const ZvNvrCtrl current = found.value(entry.mac).record;
        // A name of only spaces counts as empty and keeps the recorder's current name.
        if (entry.settings.deviceName.trimmed().isEmpty())
            entry.settings.deviceName = current.deviceName();
        // Each row is checked against the recorder found for its MAC, with the login and the new
        // settings.
        const NvrModifyForm::Verdict verdict = NvrModifyForm::check(
            {current}, NetworkInputRules::Credentials{options.user, password}, entry.settings);
        if (!verdict.ok())
            problems.append(AddressPlan::rowLabel(entry) + QStringLiteral(": ") + verdict.message);
        else
            records += NvrModifyForm::build({current}, entry.settings, {entry.settings.ipAddress.trimmed()});
    }
    // Address clashes are checked only when every row passed, against every recorder found,
    // including recorders not named in the plan.
    if (problems.isEmpty()) {
        QVector<AddressPlan::KnownDevice> known;
        for (const Recorder& recorder : found)
            known.append(
                AddressPlan::KnownDevice{recorder.record.mac(), recorder.record.ipv4Address(), true});
        problems = AddressPlan::check(entries, known);
    }
    if (!problems.isEmpty())
        return cliStop(context, CliFailed, QStringLiteral("the plan was refused; nothing was sent"),
                       problems);

    QList<NvrBatchLine> lines;
    QObject::connect(&session, &NvrControlSession::batchLine,
                     [&](const NvrBatchLine& line) { lines.append(line); });
    // A non-empty string is the session's reason for refusing; nothing is collected in that case.
    const QString refused = session.runModify(records, options.user, password);
    if (!refused.isEmpty())
        return cliStop(context, CliFailed, refused);
    CliDiscovery::waitUntil([&] { return !session.isRunning(NvrBatchKind::Modify); }, kBatchWaitMs);

    // The report is given the collected lines and how many records were sent.
    return reportBatch(lines, records.size(), context);
}

// One recorder's answers to a status query.
struct StatusReport
{
    QString mac;
    QString address;
    QString status;
    QString uptime;
    bool loggedIn = false;
    int cameras = 0;
    int connected = 0;
};

// Each recorder is queried on a worker thread, and the reports are printed in the order of macs
// once every query has finished.
int runStatus(NvrControlSession& session, const Options& options, const QString& password,
              CliContext& context)
{
    const QMap<QString, Recorder> found =
        findRecorders(&session, options.common.adapters, options.macs, options.common.waitMs);
    // Named MACs are kept even when not found, so each of them gets a line of its own.
    const QStringList macs = options.macs.isEmpty() ? QStringList(found.keys()) : options.macs;
    if (macs.isEmpty())
        return cliStop(context, CliFailed, QStringLiteral("no recorder was found"));
    QMutex mutex;
    // Keyed by MAC.
    QHash<QString, StatusReport> reports; // by address
    QThreadPool pool;
    pool.setMaxThreadCount(kParallelQueries);
    for (const QString& mac : macs) {
        const ZvNvrCtrl recorder = found.value(mac).record;
        StatusReport report{mac, recorder.ipv4Address(), {}, {}, false, 0, 0};
        // An empty MAC means the search did not see this recorder; both this case and an inactive
        // recorder get a status without any query.
        if (recorder.mac().isEmpty())
            report.status = QStringLiteral("not found on the network");
        else if (NvrModifyForm::isInactive(recorder))
            report.status = NvrStatusQuery::inactiveText();
        // The report is stored before its query starts, so the worker always updates an entry that
        // already exists.
        reports.insert(mac, report);
        if (!report.status.isEmpty())
            continue;
        // Address and HTTP port come from discovery, and the client port from the options.
        const NvrStatusTarget target{recorder.ipv4Address(), recorder.httpPort(), options.clientPort};
        const NvrStatusLogin login{options.user, password};
        // The target, login and MAC are copied into the job; only the mutex and the report table
        // are shared.
        pool.start([target, login, mac, &mutex, &reports] {
            NvrStatusEvents events;
            // Every change to a report goes through this lock.
            const auto update = [&](const std::function<void(StatusReport&)>& change) {
                QMutexLocker lock(&mutex);
                change(reports[mac]);
            };
            events.changeStatus = [&](const QString&, const QString& status) {
                update([&](StatusReport& r) { r.status = status; });
            };
            events.changeUptime = [&](const QString&, const QString& uptime) {
                update([&](StatusReport& r) { r.uptime = uptime; });
            };
            events.logMessage = [&](const QString& text) {
                // The login counts as successful only when a log line equals the success text for
                // this recorder's address.
                if (text == NvrStatusQuery::loginSuccessText(target.address))
                    update([](StatusReport& r) { r.loggedIn = true; });
            };
            // Every camera reported adds one to cameras, and only the connected ones add to
            // connected, e.g. 4 cameras with 3 connected print as 3/4.
            events.insertCamera = [&](const QString&, const NvrCameraEntry& camera) {
                update([&](StatusReport& r) {
                    ++r.cameras;
                    r.connected += camera.connected() ? 1 : 0;
                });
            };
            // Runs the whole query on this worker thread and returns when it ends.
            NvrStatusQuery::run(target, login, NvrStatusLibraries::system(), events);
        });
    }
    // Blocks until every query has ended, so the reports are complete before they are read.
    pool.waitForDone();

    QJsonArray list;
    int failed = 0;
    for (const QString& mac : macs) {
        const StatusReport& r = reports[mac];
        // Any recorder that did not log in counts as failed, including those not found or
        // inactive.
        failed += r.loggedIn ? 0 : 1;
        list.append(QJsonObject{{QStringLiteral("mac"), r.mac},
                                {QStringLiteral("ip"), r.address},
                                {QStringLiteral("login"), r.loggedIn},
                                {QStringLiteral("status"), r.status},
                                {QStringLiteral("uptime"), r.uptime},
                                {QStringLiteral("cameras"), r.cameras},
                                {QStringLiteral("connected"), r.connected}});
        // In plain text, successful lines go to standard output and failed ones to the error
        // stream.
        if (!context.json)
            (r.loggedIn ? context.out : context.err)
                << QStringLiteral("%1  %2  %3  %4  uptime: %5  cameras: %6/%7\n")
                       .arg(r.mac, r.address.isEmpty() ? QStringLiteral("-") : r.address,
                            r.loggedIn ? QStringLiteral("ok") : QStringLiteral("failed"), r.status,
                            r.uptime.isEmpty() ? QStringLiteral("-") : r.uptime)
                       .arg(r.connected)
                       .arg(r.cameras);
    }
    const int code = failed == 0 ? CliOk : CliFailed;
    if (context.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), code == CliOk},
                                                 {QStringLiteral("exitCode"), code},
                                                 {QStringLiteral("recorders"), list}})
                           .toJson(QJsonDocument::Indented);
    return code;
}

} // namespace

// Lets runNvr hand these actions over before its own parsing and help handling.
bool isNvrNetworkAction(const QString& action)
{
    return action == QLatin1String("modify") || action == QLatin1String("status");
}

// Help is checked first, so "nvr modify --help" prints this command's usage rather than the
// general one.
int runNvrNetwork(const QStringList& args, CliContext& context)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printUsage(context.out);
        return CliOk;
    }
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk) {
        printUsage(context.err);
        return parsed;
    }
    // The password is read before the session starts and before any search.
    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "Recorder password: ");
    if (!password)
        return cliStop(context, CliUsage, QString::fromLatin1(CliSecretInput::kNulRefused));
    NamedAdapterTable table(options.common.adapters);
    NvrControlSession session(CaptureOpener::promiscuous(), table, Clock::system());
    session.setDeviceText(NvrControlSettings::deviceText());
    QString reason;
    const bool started = session.start(&reason);
    // status goes on without the raw-Ethernet search, finding recorders by discovery alone.
    if (options.action == QLatin1String("status")) {
        if (!started)
            context.err << "kestrix-cli nvr: the recorders' own search is off: " << reason << '\n';
        return runStatus(session, options, QString::fromUtf8(*password), context);
    }
    // Without raw frames no modification can reach a recorder: say why now instead of waiting for time-outs.
    if (!started)
        return cliStop(context, CliFailed, reason);
    return runModify(session, options, QString::fromUtf8(*password), context);
}
