// kestrix-cli nvr upgrade: upgrades recorders found by discovery with one firmware file, at most
// MAXCOUNT at once, through the recorder library or, for recorders that refuse its login, the recovery
// upload; one result per recorder.
#include "NvrUpgradeCommand.h"

#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "NvrRecorderFinder.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/records/ZvMac.h"
#include "nvr/upgrade/NvrFirmwareArchive.h"
#include "nvr/upgrade/NvrUpgradeInputs.h"
#include "nvr/upgrade/NvrUpgradeRun.h"
#include "nvr/upgrade/NvrUpgradeSettings.h"
#include "sdk/ZvNvrSdk.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

// The parsed command line of one upgrade run.
struct Options
{
    QString firmware;
    QStringList macs;
    bool all = false;
    int maxCount = 0; // 0: the setting
    QString user = QStringLiteral("admin");
    bool restore = false;
    bool keepIp = false;
    bool keepUser = false;
    CliDiscovery::CommonOptions common;
};

// Walks the arguments once; shared options go to takeCommonOption first, where a negative result
// means a bad value and a positive one means it was taken. Returns CliOk or the code of cliStop.
int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return cliStop(context, CliUsage, QStringLiteral("%1 needs a valid value").arg(arg));
        if (common > 0)
            continue;
        if (arg == QLatin1String("--all")) {
            options.all = true;
            continue;
        }
        // The conditional picks which of the three flags becomes the assigned lvalue.
        if (arg == QLatin1String("--restore") || arg == QLatin1String("--keep-ip") ||
            arg == QLatin1String("--keep-user")) {
            (arg == QLatin1String("--restore")   ? options.restore
             : arg == QLatin1String("--keep-ip") ? options.keepIp
                                                 : options.keepUser) = true;
            continue;
        }
        // Each of these options consumes the next argument as its value.
        const bool valued = arg == QLatin1String("--firmware") || arg == QLatin1String("--mac") ||
                            arg == QLatin1String("--max") || arg == QLatin1String("--user");
        if (!valued)
            return cliStop(context, CliUsage, QStringLiteral("unknown option '%1'").arg(arg));
        if (i + 1 >= args.size())
            return cliStop(context, CliUsage, QStringLiteral("%1 needs a value").arg(arg));
        const QString& value = args.at(++i);
        if (arg == QLatin1String("--firmware")) {
            options.firmware = value;
        } else if (arg == QLatin1String("--user")) {
            options.user = value;
        } else if (arg == QLatin1String("--max")) {
            bool ok = false;
            options.maxCount = value.toInt(&ok);
            // A non-number, or anything outside 1 to 1000, is refused, so an explicit 0 can never
            // stand for "use the setting".
            if (!ok || options.maxCount < 1 || options.maxCount > 1000)
                return cliStop(context, CliUsage, QStringLiteral("--max needs a number from 1 to 1000"));
        } else {
            quint8 mac[6];
            if (!ZvMac::fromColonText(value, mac))
                return cliStop(context, CliUsage, QStringLiteral("'%1' is not a MAC address").arg(value));
            // These are later looked up in findRecorders' keys, so this form must match theirs.
            options.macs.append(ZvMac::toDisplay(mac));
        }
    }
    if (options.firmware.isEmpty())
        return cliStop(context, CliUsage, QStringLiteral("give --firmware FILE"));
    // Exactly one of the two is required: --all with MACs, or neither, makes both sides equal and
    // stops.
    if (options.all == !options.macs.isEmpty())
        return cliStop(context, CliUsage, QStringLiteral("give --mac or --all"));
    const QStringList unknown = CliDiscovery::unknownAdapters(options.common.adapters);
    if (!unknown.isEmpty())
        return cliStop(context, CliUsage,
                       QStringLiteral("no such network adapter: ") + unknown.join(QStringLiteral(", ")));
    return CliOk;
}

} // namespace

void printNvrUpgradeUsage(QTextStream& stream)
{
    stream << "       kestrix-cli nvr upgrade --firmware FILE (--mac MAC ... | --all) [--max N] [--user U]\n"
              "                   [--restore] [--keep-ip] [--keep-user] [--adapter NAME] [--wait SECONDS] "
              "[--json]\n";
}

int runNvrUpgrade(const QStringList& args, CliContext& context)
{
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed;
    // A nullopt result refuses the input with the shared refusal text; no recorder is contacted.
    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "Recorder password: ");
    if (!password)
        return cliStop(context, CliUsage, QString::fromLatin1(CliSecretInput::kNulRefused));

    // An archive is unpacked as the page's chooser does; its name carries the family.
    QString image = options.firmware;
    QString archive;
    // A .zip of any letter case is unpacked first; image then points at the extracted file and
    // archive keeps the given path, while for other files archive stays empty.
    if (options.firmware.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        const NvrFirmwareArchive::Result unpacked = NvrFirmwareArchive::extractImage(options.firmware);
        if (unpacked.status != NvrFirmwareArchive::Status::Ok)
            return cliStop(context, CliFailed, NvrFirmwareArchive::refusalText(unpacked), {unpacked.detail});
        image = unpacked.imagePath;
        archive = options.firmware;
    }

    // No control session is passed, so only the discovery path runs; with --all the wanted list is
    // empty and the full wait elapses.
    const QMap<QString, Recorder> found =
        findRecorders(nullptr, options.common.adapters, options.macs, options.common.waitMs);
    // --all upgrades every recorder that answered, in the map's MAC order.
    const QStringList macs = options.all ? QStringList(found.keys()) : options.macs;
    QStringList missing;
    NvrUpgradeInputs::Choice choice;
    choice.user = options.user;
    choice.password = QString::fromUtf8(*password);
    choice.path = image;
    choice.archive = archive;
    QList<UpgradeParam> params;
    // Every missing MAC is collected before failing, so one error lists them all.
    for (const QString& mac : macs) {
        if (!found.contains(mac)) {
            missing << mac;
            continue;
        }
        const ZvNvrCtrl& recorder = found.value(mac).record;
        // Versions and addresses of the chosen recorders go to firstRefusal for its checks.
        choice.checkedVersions << recorder.software();
        choice.checkedAddresses << recorder.ipv4Address();
        UpgradeParam param;
        param.address = recorder.ipv4Address();
        param.port = recorder.httpPort();
        param.mac = mac;
        param.filePath = image;
        param.restoreAfterUpgrade = options.restore;
        param.keepIp = options.keepIp;
        param.keepUser = options.keepUser;
        params.append(param);
    }
    // Any missing recorder fails the whole run before a single upgrade starts.
    if (!missing.isEmpty())
        return cliStop(context, CliFailed, QStringLiteral("recorders not found"), missing);
    choice.checked = params.size();
    const NvrUpgradeInputs::Refusal refusal = NvrUpgradeInputs::firstRefusal(choice);
    if (!refusal.isEmpty())
        return cliStop(context, CliFailed, refusal.text, {}, {{QStringLiteral("messageId"), refusal.id}});

    const QString configPath = NvrUpgradeSettings::configPath();
    // An explicit --max wins; otherwise the count comes from the settings file.
    const int maxCount = options.maxCount > 0 ? options.maxCount : NvrUpgradeSettings::maxCount(configPath);
    Zv_Nvr_Sdk_Init();
    NvrUpgradeRun run;
    QList<NvrUpgradeLine> lines;
    QString summary;
    bool finished = false;
    // Each finished recorder is kept for the final report; in text mode its log steps go to err,
    // and its result line goes to err on failure and to out otherwise.
    QObject::connect(&run, &NvrUpgradeRun::recorderFinished, [&](const NvrUpgradeLine& line) {
        lines.append(line);
        if (context.json)
            return;
        for (const QString& step : line.log)
            context.err << "  " << step << '\n';
        (line.failure ? context.err : context.out) << line.text << '\n';
        // Flushing shows each result as it arrives rather than at exit.
        context.out.flush();
    });
    QObject::connect(&run, &NvrUpgradeRun::finished, [&](const QString&, const QString& text) {
        summary = text;
        finished = true;
    });
    const NvrLogin login{options.user, choice.password};
    run.start(params,
              NvrUpgradeRun::libraryJob(
                  login, NvrUpgradeSettings::recoveryContext(configPath, ZvspAdapterTable::system())),
              maxCount);
    // The wait repeats in 60-second slices, so the command has no overall time limit.
    while (!finished)
        CliDiscovery::waitUntil([&] { return finished; }, 60000);

    QJsonArray results;
    int failed = 0;
    // A single failed recorder makes the exit code CliFailed.
    for (const NvrUpgradeLine& line : qAsConst(lines)) {
        failed += line.failure ? 1 : 0;
        results.append(QJsonObject{{QStringLiteral("mac"), line.mac},
                                   {QStringLiteral("ip"), line.address},
                                   {QStringLiteral("result"), line.result},
                                   {QStringLiteral("ok"), !line.failure},
                                   {QStringLiteral("recovery"), line.recovery},
                                   {QStringLiteral("message"), line.text},
                                   {QStringLiteral("log"), QJsonArray::fromStringList(line.log)}});
    }
    const int code = failed == 0 ? CliOk : CliFailed;
    // JSON mode prints one document holding all results; text mode adds only the summary after the
    // per-recorder lines.
    if (context.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), code == CliOk},
                                                 {QStringLiteral("exitCode"), code},
                                                 {QStringLiteral("maxCount"), maxCount},
                                                 {QStringLiteral("summary"), summary},
                                                 {QStringLiteral("results"), results}})
                           .toJson(QJsonDocument::Indented);
    else
        context.out << summary << '\n';
    return code;
}
