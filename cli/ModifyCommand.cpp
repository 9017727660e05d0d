// kestrix-cli modify: readdresses cameras from a site plan or one camera from options, with the same
// checks and per-camera results as the network page. The login password comes from standard input.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "ipc/IpcModifyBatch.h"
#include "ipc/IpcModifyRequest.h"
#include "ipc/ModifyPlan.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kHelpShown = -1;

void printUsage(QTextStream& stream)
{
    stream
        << "Usage: kestrix-cli modify --plan FILE.csv [OPTIONS]\n"
           "       kestrix-cli modify --mac MAC --ip IP --netmask MASK --gateway GW --dns DNS --port PORT\n"
           "                          [--name NAME] [OPTIONS]\n"
           "The plan is a CSV file with the header mac,name,ip,netmask,gateway,dns,port and one line per\n"
           "camera; an empty name keeps the camera's current name. The login password is read from\n"
           "standard input.\n"
           "Options:\n"
           "  --user NAME      login user name (default admin)\n"
           "  --adapter NAME   search on this adapter only (repeatable)\n"
           "  --wait SECONDS   how long to look for the cameras first (default 5)\n"
           "  --json           print the per-camera results as JSON\n"
           "Exit codes: 0 every camera changed, 1 any refused or failed, 2 wrong usage.\n";
}

struct Options
{
    QString planPath;
    ModifyPlan::Entry single;
    bool hasSingle = false;
    QString user = QStringLiteral("admin");
    CliDiscovery::CommonOptions common;
};

// Returns CliOk when the arguments make sense, CliUsage (after saying why) otherwise.
int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    NetworkInputRules::Settings& settings = options.single.settings;
    const std::pair<const char*, QString*> valued[] = {
        {"--plan", &options.planPath},    {"--mac", &options.single.mac},   {"--ip", &settings.ipAddress},
        {"--netmask", &settings.netmask}, {"--gateway", &settings.gateway}, {"--dns", &settings.dns},
        {"--port", &settings.port},       {"--name", &settings.deviceName}, {"--user", &options.user},
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(context.out);
            return kHelpShown;
        }
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0) {
            context.err << "kestrix-cli modify: " << arg << " needs a valid value\n";
            return CliUsage;
        }
        if (common > 0)
            continue;
        bool known = false;
        for (const auto& [name, target] : valued) {
            if (arg != QLatin1String(name))
                continue;
            if (i + 1 >= args.size()) {
                context.err << "kestrix-cli modify: " << arg << " needs a value\n";
                return CliUsage;
            }
            *target = args.at(++i);
            known = true;
        }
        if (!known) {
            context.err << "kestrix-cli modify: unknown option " << arg << "\n";
            return CliUsage;
        }
    }
    options.hasSingle = !options.single.mac.isEmpty();
    const bool singleComplete = !settings.ipAddress.isEmpty() && !settings.netmask.isEmpty() &&
                                !settings.gateway.isEmpty() && !settings.dns.isEmpty() &&
                                !settings.port.isEmpty();
    if (options.planPath.isEmpty() == !options.hasSingle || (options.hasSingle && !singleComplete)) {
        context.err
            << "kestrix-cli modify: give either --plan FILE or --mac with --ip, --netmask, --gateway, "
               "--dns and --port\n";
        printUsage(context.err);
        return CliUsage;
    }
    return CliOk;
}

QString resultLine(const QString& mac, const QString& ip, bool ok, const QString& message)
{
    return QStringLiteral("%1  %2  %3")
        .arg(mac, ip.isEmpty() ? QStringLiteral("-") : ip,
             ok ? QStringLiteral("ok") : QStringLiteral("failed: ") + message);
}

int runModify(const QStringList& args, CliContext& context)
{
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;

    QList<ModifyPlan::Entry> entries;
    if (options.hasSingle) {
        quint8 mac[6];
        if (!ZvMac::fromColonText(options.single.mac, mac)) {
            context.err << "kestrix-cli modify: '" << options.single.mac << "' is not a MAC address\n";
            return CliUsage;
        }
        options.single.mac = ZvMac::toDisplay(mac);
        entries.append(options.single);
    } else {
        QFile file(options.planPath);
        if (!file.open(QIODevice::ReadOnly)) {
            context.err << "kestrix-cli modify: cannot read " << options.planPath << ": "
                        << file.errorString() << "\n";
            return CliUsage;
        }
        const ModifyPlan::Plan plan = ModifyPlan::parse(file.read(ModifyPlan::kMaxBytes + 1));
        for (const QString& error : plan.errors)
            context.err << options.planPath << ": " << error << "\n";
        if (!plan.ok())
            return CliFailed;
        entries = plan.entries;
    }

    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "Password: ");
    if (!password)
        return CliFailed;
    const NetworkInputRules::Credentials credentials{options.user, QString::fromUtf8(*password)};
    const NetworkInputRules::Verdict login = NetworkInputRules::check(credentials, {});
    if (login.field == NetworkInputRules::Field::UserName ||
        login.field == NetworkInputRules::Field::Password) {
        context.err << "kestrix-cli modify: " << login.message << "\n";
        return CliFailed;
    }

    DiscoveryService service;
    QStringList wanted;
    for (const ModifyPlan::Entry& entry : entries)
        wanted.append(entry.mac);
    CliDiscovery::findCameras(service, options.common.adapters, wanted, options.common.waitMs);

    // Every check runs before anything is sent: a plan goes out whole or not at all.
    QVector<ZvIpcInfo> requests;
    QStringList missing;
    int refused = 0;
    for (ModifyPlan::Entry& entry : entries) {
        const ZvIpcInfoEx* camera = service.lists()->find(entry.mac);
        if (!camera) {
            missing.append(entry.mac);
            continue;
        }
        if (entry.settings.deviceName.trimmed().isEmpty())
            entry.settings.deviceName = camera->deviceName();
        const NetworkInputRules::Verdict verdict = NetworkInputRules::check(credentials, entry.settings);
        if (!verdict.ok()) {
            context.err << (entry.line > 0 ? QStringLiteral("line %1: ").arg(entry.line) : QString())
                        << entry.mac << ": " << verdict.message << "\n";
            ++refused;
            continue;
        }
        requests.append(
            IpcModifyRequest::build(entry.mac, credentials, entry.settings, entry.settings.ipAddress));
    }
    if (refused > 0) {
        context.err << "kestrix-cli modify: nothing was sent\n";
        return CliFailed;
    }

    IpcModifyBatch batch(service);
    if (!requests.isEmpty()) {
        batch.start(requests);
        CliDiscovery::waitUntil([&] { return !batch.isRunning(); }, 60000 + 200 * requests.size());
    }
    service.stop();

    const QMap<QString, IpcModifyBatch::Outcome> outcomes = batch.outcomes();
    const QString notFound = QStringLiteral("not found on the network");
    QJsonArray devices;
    int failed = missing.size();
    for (const ModifyPlan::Entry& entry : qAsConst(entries)) {
        const bool found = !missing.contains(entry.mac);
        const IpcModifyBatch::Outcome outcome = outcomes.value(entry.mac);
        const bool ok = found && outcome.state == IpcModifyBatch::Outcome::Succeeded;
        QString message = found ? outcome.message : notFound;
        if (found && outcome.state == IpcModifyBatch::Outcome::Waiting)
            message = QStringLiteral("no answer");
        if (found && !ok)
            ++failed;
        if (options.common.json) {
            devices.append(QJsonObject{{QStringLiteral("mac"), entry.mac},
                                       {QStringLiteral("ip"), entry.settings.ipAddress},
                                       {QStringLiteral("name"), entry.settings.deviceName},
                                       {QStringLiteral("ok"), ok},
                                       {QStringLiteral("result"), found ? outcome.result : -1},
                                       {QStringLiteral("message"), message}});
        } else {
            context.out << resultLine(entry.mac, entry.settings.ipAddress, ok, message) << "\n";
        }
    }
    if (options.common.json) {
        const QJsonObject report{{QStringLiteral("devices"), devices},
                                 {QStringLiteral("succeeded"), int(entries.size()) - failed},
                                 {QStringLiteral("failed"), failed}};
        context.out << QJsonDocument(report).toJson(QJsonDocument::Indented);
    }
    return failed == 0 ? CliOk : CliFailed;
}

const CliCommandRegistration reg{"modify", "change cameras' addresses and names (from a site plan)",
                                 &runModify};

} // namespace
