// kestrix-cli modify: readdresses cameras from a site plan or one camera from options, with the same
// checks and per-camera results as the network page. The login password comes from standard input.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "ipc/AddressPlan.h"
#include "ipc/DiscoveredAddresses.h"
#include "ipc/IpcModifyBatch.h"
#include "ipc/IpcModifyRequest.h"
#include "ipc/ModifyPlan.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Returned by parseArguments after printing help; runModify turns it into CliOk so that asking for
// help exits cleanly without reading a plan or a password.
constexpr int kHelpShown = -1;
// Spent in full, because the condition at its use is never true, so that late answers are in
// DiscoveredAddresses before AddressPlan::check looks for devices holding a planned address.
constexpr int kRecorderAnswersMs = 500;

// Written to standard output for --help, and to the error stream just before the refusal for a
// wrong --plan/--mac choice.
void printUsage(QTextStream& stream)
{
    stream
        << "Usage: kestrix-cli modify --plan FILE.csv [OPTIONS]\n"
           "       kestrix-cli modify --mac MAC --ip IP --netmask MASK --gateway GW --dns DNS --port PORT\n"
           "                          [--name NAME] [OPTIONS]\n"
           "The plan is a CSV file with the header mac,name,ip,netmask,gateway,dns,port and one line per\n"
           "camera; an empty name keeps the camera's current name, and {n} in a name becomes the row's\n"
           "number in the plan (\"Door {n}\": Door 1, Door 2 ...). The login password is read from\n"
           "standard input.\n"
           "The plan goes out whole or not at all. Nothing is sent when a camera is not found, when a row\n"
           "breaks a field rule, when two rows share an address, when an address is held by another\n"
           "device found on the network, is the network or broadcast address of its netmask, or has its\n"
           "gateway outside its subnet, or when a name is longer than 127 bytes.\n"
           "Options:\n"
           "  --user NAME      login user name (default admin)\n"
           "  --adapter NAME   search on this adapter only (repeatable)\n"
           "  --wait SECONDS   how long to look for the cameras first (default 5)\n"
           "  --json           print the outcome as JSON, refusals included\n"
           "Exit codes: 0 every camera changed, 1 any refused or failed, 2 wrong usage.\n";
}

// Filled by parseArguments: either planPath or single describes the rows, and parseArguments
// refuses both or neither.
struct Options
{
    QString planPath;
    // --mac, --name and the network options are written straight into one plan row, so a single
    // camera goes through the same checks as a row of a plan file.
    ModifyPlan::Entry single;
    // Set only from whether --mac was given; network options given alongside --plan are parsed but
    // never used.
    bool hasSingle = false;
    QString user = QStringLiteral("admin");
    // Adapters and search time, filled by CliDiscovery::takeCommonOption.
    CliDiscovery::CommonOptions common;
};

// Returns CliOk when the arguments make sense, CliUsage (after saying why) otherwise.
int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    NetworkInputRules::Settings& settings = options.single.settings;
    // Maps each option that takes a value to the string it fills; a repeated option overwrites the
    // earlier value, so the last one wins.
    const std::pair<const char*, QString*> valued[] = {
        {"--plan", &options.planPath},    {"--mac", &options.single.mac},   {"--ip", &settings.ipAddress},
        {"--netmask", &settings.netmask}, {"--gateway", &settings.gateway}, {"--dns", &settings.dns},
        {"--port", &settings.port},       {"--name", &settings.deviceName}, {"--user", &options.user},
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Help is honoured wherever it appears, but an option before it that fails to parse stops
        // the command first.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(context.out);
            return kHelpShown;
        }
        // Negative means a common option had a bad value, positive means it was taken as a common
        // option, zero means it is not one and the table below is tried.
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return cliStop(context, CliUsage, arg + QStringLiteral(" needs a valid value"));
        if (common > 0)
            continue;
        bool known = false;
        for (const auto& [name, target] : valued) {
            if (arg != QLatin1String(name))
                continue;
            // An option that ends the argument list has no value to take.
            if (i + 1 >= args.size())
                return cliStop(context, CliUsage, arg + QStringLiteral(" needs a value"));
            *target = args.at(++i);
            known = true;
        }
        // Anything that is neither help, a common option nor in the table is refused, including a
        // bare word with no dashes.
        if (!known)
            return cliStop(context, CliUsage, QStringLiteral("unknown option ") + arg);
    }
    options.hasSingle = !options.single.mac.isEmpty();
    const bool singleComplete = !settings.ipAddress.isEmpty() && !settings.netmask.isEmpty() &&
                                !settings.gateway.isEmpty() && !settings.dns.isEmpty() &&
                                !settings.port.isEmpty();
    // Both sides are equal when both --plan and --mac are given or neither is, e.g. "--plan a.csv
    // --mac X" gives false == false and is refused; --name is optional, so it is not part of
    // singleComplete.
    if (options.planPath.isEmpty() == !options.hasSingle || (options.hasSingle && !singleComplete)) {
        printUsage(context.err);
        return cliStop(context, CliUsage,
                       QStringLiteral("give either --plan FILE or --mac with --ip, --netmask, --gateway, "
                                      "--dns and --port"));
    }
    // Adapter names are checked after the syntax, so a mistyped --adapter is refused before any
    // search starts.
    const QStringList unknown = CliDiscovery::unknownAdapters(options.common.adapters);
    if (!unknown.isEmpty())
        return cliStop(context, CliUsage,
                       QStringLiteral("no such network adapter: ") + unknown.join(QStringLiteral(", ")));
    return CliOk;
}

// One plain-text result line, e.g. "MAC  IP  ok" or "MAC  -  failed: no answer" when the row has
// no address.
QString resultLine(const QString& mac, const QString& ip, bool ok, const QString& message)
{
    return QStringLiteral("%1  %2  %3")
        .arg(mac, ip.isEmpty() ? QStringLiteral("-") : ip,
             ok ? QStringLiteral("ok") : QStringLiteral("failed: ") + message);
}

// The rows of the plan file or of the options; CliOk, or the exit code after saying why not.
int readEntries(const Options& options, QList<ModifyPlan::Entry>& entries, CliContext& context)
{
    // The single MAC is parsed and rewritten into ZvMac's display form before any lookup,
    // discovery wish list or outcome map uses it.
    if (options.hasSingle) {
        quint8 mac[6];
        if (!ZvMac::fromColonText(options.single.mac, mac))
            return cliStop(context, CliUsage,
                           QStringLiteral("'%1' is not a MAC address").arg(options.single.mac));
        ModifyPlan::Entry single = options.single;
        single.mac = ZvMac::toDisplay(mac);
        entries.append(single);
    } else {
        QFile file(options.planPath);
        if (!file.open(QIODevice::ReadOnly))
            return cliStop(context, CliUsage,
                           QStringLiteral("cannot read %1: %2").arg(options.planPath, file.errorString()));
        // Reading one byte beyond ModifyPlan::kMaxBytes lets parse see a file that is over the
        // limit instead of only its first kMaxBytes bytes.
        const ModifyPlan::Plan plan = ModifyPlan::parse(file.read(ModifyPlan::kMaxBytes + 1));
        // Every parse error is listed with the file path in front; this is a refusal of the plan
        // (CliFailed), not a usage error.
        if (!plan.ok()) {
            QStringList problems;
            for (const QString& error : plan.errors)
                problems.append(options.planPath + QStringLiteral(": ") + error);
            return cliStop(context, CliFailed, QStringLiteral("the plan cannot be used; nothing was sent"),
                           problems);
        }
        entries = plan.entries;
    }
    QStringList problems;
    // Field rules are checked row by row and all failures are collected, so one run reports every
    // bad row.
    for (const ModifyPlan::Entry& entry : qAsConst(entries)) {
        const NetworkInputRules::Verdict verdict = ModifyPlan::check(entry);
        if (!verdict.ok())
            problems.append(AddressPlan::rowLabel(entry) + QStringLiteral(": ") + verdict.message);
    }
    if (problems.isEmpty()) {
        // What can be told without the network is told before the search: names are numbered, the
        // ones to keep are not known yet.
        QList<ModifyPlan::Entry> numbered = entries;
        AddressPlan::applyNames(numbered, [](const QString&) { return QString(); });
        // No known devices are passed yet, so this can only find clashes between rows and problems
        // in each row's own settings; clashes with devices on the network are checked after the
        // search.
        problems = AddressPlan::check(numbered, {});
    }
    // Plan-wide checks run only when every row passed its own rules, so the two kinds of problem
    // are never reported together.
    if (!problems.isEmpty())
        return cliStop(context, CliFailed, QStringLiteral("the plan was refused; nothing was sent"),
                       problems);
    return CliOk;
}

// Order matters: arguments, then the plan, then the password, then the search, then every check,
// and only then the sending, so that a bad plan never prompts for a password and a refused plan
// sends nothing.
int runModify(const QStringList& args, CliContext& context)
{
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;
    QList<ModifyPlan::Entry> entries;
    const int read = readEntries(options, entries, context);
    if (read != CliOk)
        return read;

    // The prompt goes to the error stream, keeping standard output for results and JSON.
    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "Password: ");
    // No value means CliSecretInput refused the line; its kNulRefused text is the reason shown.
    if (!password)
        return cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));
    const NetworkInputRules::Credentials credentials{options.user, QString::fromUtf8(*password)};
    // The check is given empty settings, so only its verdicts on the user name or password are
    // acted on; a verdict on any other field is ignored.
    const NetworkInputRules::Verdict login = NetworkInputRules::check(credentials, {});
    if (login.field == NetworkInputRules::Field::UserName ||
        login.field == NetworkInputRules::Field::Password)
        return cliStop(context, CliFailed, login.message);

    DiscoveryService service;
    // Built from the service before the search, and its devices() is read only after the search
    // and the extra wait.
    const DiscoveredAddresses addresses(service);
    QStringList wanted;
    for (const ModifyPlan::Entry& entry : qAsConst(entries))
        wanted.append(entry.mac);
    // Searches on the chosen adapters for the plan's MACs, for up to waitMs.
    CliDiscovery::findCameras(service, options.common.adapters, wanted, options.common.waitMs);
    // Recorders answer the same search over UDP, a moment after the cameras' raw answers.
    CliDiscovery::waitUntil([] { return false; }, kRecorderAnswersMs);

    // Every check runs before anything is sent: a plan goes out whole or not at all.
    QStringList missing;
    for (const QString& mac : qAsConst(wanted)) {
        if (!service.lists()->find(mac))
            missing.append(mac);
    }
    // Every exit after the search stops the service first.
    if (!missing.isEmpty()) {
        service.stop();
        return cliStop(context, CliFailed,
                       QStringLiteral("%1 camera(s) of the plan not found on the network; nothing was sent")
                           .arg(missing.size()),
                       missing, {{QStringLiteral("missing"), QJsonArray::fromStringList(missing)}});
    }
    // Now that every camera was found, a row with an empty name takes the camera's current name,
    // so find never returns null here; name problems and address clashes against all discovered
    // devices are reported together.
    const QStringList problems =
        AddressPlan::applyNames(
            entries, [&](const QString& mac) { return service.lists()->find(mac)->deviceName(); }) +
        AddressPlan::check(entries, addresses.devices());
    if (!problems.isEmpty()) {
        service.stop();
        return cliStop(context, CliFailed, QStringLiteral("the address plan was refused; nothing was sent"),
                       problems);
    }

    IpcModifyBatch batch(service);
    // One request per row, all with the same login.
    const QVector<ZvIpcInfo> requests = IpcModifyRequest::buildAll(entries, credentials);
    batch.start(requests);
    // Up to one minute plus 200 ms per camera, e.g. 10 cameras wait at most 62000 ms; the wait
    // ends early once the batch stops running.
    CliDiscovery::waitUntil([&] { return !batch.isRunning(); }, 60000 + 200 * int(requests.size()));
    service.stop();

    // Outcomes are read only after the service has stopped, so none change while the report is
    // built.
    const QMap<QString, IpcModifyBatch::Outcome> outcomes = batch.outcomes();
    QJsonArray devices;
    int failed = 0;
    for (const ModifyPlan::Entry& entry : qAsConst(entries)) {
        const IpcModifyBatch::Outcome outcome = outcomes.value(entry.mac);
        const bool ok = outcome.state == IpcModifyBatch::Outcome::Succeeded;
        // A camera still Waiting when the wait ended never answered, so it gets "no answer"
        // instead of its empty message.
        const QString message =
            outcome.state == IpcModifyBatch::Outcome::Waiting ? QStringLiteral("no answer") : outcome.message;
        // Any state other than Succeeded counts as a failure, including no answer.
        failed += ok ? 0 : 1;
        if (context.json) {
            devices.append(QJsonObject{{QStringLiteral("mac"), entry.mac},
                                       {QStringLiteral("ip"), entry.settings.ipAddress},
                                       {QStringLiteral("name"), entry.settings.deviceName},
                                       {QStringLiteral("ok"), ok},
                                       {QStringLiteral("result"), outcome.result},
                                       {QStringLiteral("message"), message}});
        } else {
            context.out << resultLine(entry.mac, entry.settings.ipAddress, ok, message) << "\n";
        }
    }
    if (context.json) {
        // succeeded is the row count minus failures, e.g. 5 rows with 2 failures give 3.
        const QJsonObject report{{QStringLiteral("ok"), failed == 0},
                                 {QStringLiteral("devices"), devices},
                                 {QStringLiteral("succeeded"), int(entries.size()) - failed},
                                 {QStringLiteral("failed"), failed}};
        context.out << QJsonDocument(report).toJson(QJsonDocument::Indented);
    }
    return failed == 0 ? CliOk : CliFailed;
}

// Makes runModify reachable as "kestrix-cli modify".
const CliCommandRegistration reg{"modify", "change cameras' addresses and names (from a site plan)",
                                 &runModify};

} // namespace
