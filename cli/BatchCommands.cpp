// kestrix-cli upgrade, reboot, reset and upload-config: the batch operations of the camera upgrade
// page on cameras found on the network, with one result line per camera.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "base/Clock.h"
#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "ipc/FirmwareChoice.h"
#include "ipc/IpcUpgradeRun.h"
#include "ipc/RebootQueue.h"
#include "ipc/UpgradeInputs.h"
#include "ipc/UpgradeSettings.h"
#include "sdk/ZvIpcSdk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

namespace {

// Sentinel for a shown help text; runBatch turns it into exit code 0.
constexpr int kHelpShown = -1;

struct Options
{
    // runBatch sets this to the command's kind before parsing; --twice turns Upgrade into
    // UpgradeTwice.
    IpcUpgradeRun::Kind kind = IpcUpgradeRun::Kind::Upgrade;
    QStringList macs;
    bool all = false;
    // Account used on the cameras unless --user names another.
    QString user = QStringLiteral("admin");
    // Whichever of --firmware or --file was given; a repeated option replaces the earlier value.
    QString files; // ";"-separated firmware files, or the configuration file
    bool restore = false;
    bool keepIp = false;
    bool keepUser = false;
    // 0 means --max was not given; the loaded UpgradeSettings maximum is used then.
    int maxCount = 0;
    CliDiscovery::CommonOptions common;
};

// Any command name other than upgrade, reboot and reset gets the upload-config text.
void printUsage(QTextStream& stream, const QString& command)
{
    const QString common =
        QStringLiteral("(--mac MAC ... | --all) [--user U] [--https] [--json] [--adapter NAME] "
                       "[--wait SECONDS]");
    if (command == QLatin1String("upgrade"))
        stream
            << "Usage: kestrix-cli upgrade --firmware FILE[;FILE...] " << common
            << "\n                          [--restore] [--twice] [--max N]\n\n"
               "Upgrades the cameras' firmware in batches of --max (default \"IpcUpgrade/MAXCOUNT\"). With\n"
               "several files each camera gets the one of its platform. --restore drops the cameras'\n"
               "configuration; --twice runs a second pass on cameras with two parts to update.\n";
    else if (command == QLatin1String("reboot"))
        stream << "Usage: kestrix-cli reboot " << common
               << "\n\nReboots the cameras through the reboot queue.\n";
    else if (command == QLatin1String("reset"))
        stream
            << "Usage: kestrix-cli reset " << common
            << " [--keep-ip] [--keep-user]\n\n"
               "Resets the cameras to factory settings, keeping their network settings or users if asked.\n";
    else
        stream << "Usage: kestrix-cli upload-config --file FILE " << common
               << "\n\nUploads a configuration file to the cameras; they restart.\n";
    stream << "Cameras are found on the network first (for --wait seconds, default 5). The password is read\n"
              "from standard input. Exit codes: 0 every camera succeeded, 1 any failed, 2 wrong usage.\n";
}

int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    const QString& name = context.command;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Help is checked before the shared options, so --help wins at any position.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(context.out, name);
            return kHelpShown;
        }
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0) {
            context.err << "kestrix-cli " << name << ": " << arg << " needs a valid value\n";
            return CliUsage;
        }
        if (common > 0)
            continue;
        // Recomputed from the current kind for each argument: after --twice the kind is
        // UpgradeTwice, so --restore, --firmware and --max are accepted only when they come before
        // --twice.
        const bool upgrade = options.kind == IpcUpgradeRun::Kind::Upgrade;
        const bool reset = options.kind == IpcUpgradeRun::Kind::Reset;
        if (arg == QLatin1String("--all")) {
            options.all = true;
        } else if (upgrade && arg == QLatin1String("--restore")) {
            options.restore = true;
        } else if (upgrade && arg == QLatin1String("--twice")) {
            options.kind = IpcUpgradeRun::Kind::UpgradeTwice;
        } else if (reset && arg == QLatin1String("--keep-ip")) {
            options.keepIp = true;
        } else if (reset && arg == QLatin1String("--keep-user")) {
            options.keepUser = true;
        } else {
            // --firmware belongs to upgrade only and --file to upload-config only.
            const bool fileOption =
                (upgrade && arg == QLatin1String("--firmware")) ||
                (options.kind == IpcUpgradeRun::Kind::UploadConfig && arg == QLatin1String("--file"));
            // Every option left that takes no value, or belongs to another command, is reported as
            // unknown.
            const bool valued = fileOption || arg == QLatin1String("--mac") ||
                                arg == QLatin1String("--user") || (upgrade && arg == QLatin1String("--max"));
            if (!valued) {
                context.err << "kestrix-cli " << name << ": unknown option " << arg << "\n";
                return CliUsage;
            }
            if (i + 1 >= args.size()) {
                context.err << "kestrix-cli " << name << ": " << arg << " needs a value\n";
                return CliUsage;
            }
            // Consumes the value, so the loop continues after it.
            const QString& value = args.at(++i);
            if (fileOption) {
                options.files = value;
            } else if (arg == QLatin1String("--user")) {
                options.user = value;
            } else if (arg == QLatin1String("--max")) {
                bool ok = false;
                options.maxCount = value.toInt(&ok);
                if (!ok || options.maxCount < 1) {
                    context.err << "kestrix-cli " << name << ": --max needs a positive number\n";
                    return CliUsage;
                }
            } else {
                quint8 mac[6];
                if (!ZvMac::fromColonText(value, mac)) {
                    context.err << "kestrix-cli " << name << ": '" << value << "' is not a MAC address\n";
                    return CliUsage;
                }
                options.macs.append(ZvMac::toDisplay(mac));
            }
        }
    }
    // Reboot and reset need no file; upgrade, upgrade twice and upload-config do.
    const bool needsFile =
        options.kind != IpcUpgradeRun::Kind::Reboot && options.kind != IpcUpgradeRun::Kind::Reset;
    // The sum is 1 only when exactly one of --all and --mac was given.
    if (int(options.all) + int(!options.macs.isEmpty()) != 1 || (needsFile && options.files.isEmpty())) {
        context.err << "kestrix-cli " << name << ": give --mac or --all"
                    << (needsFile ? (options.kind == IpcUpgradeRun::Kind::UploadConfig ? " and --file"
                                                                                       : " and --firmware")
                                  : "")
                    << "\n";
        printUsage(context.err, name);
        return CliUsage;
    }
    return CliOk;
}

// Order: arguments, file check, password, request, search, target list, run, report; cameras not
// found are reported after the run's lines.
int runBatch(const QStringList& args, CliContext& context, IpcUpgradeRun::Kind kind)
{
    Options options;
    options.kind = kind;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;

    // The option text is split into paths at ";".
    const QStringList files = FirmwareChoice::splitPaths(options.files);
    if (!options.files.isEmpty()) {
        // When splitting yields no path, the whole option text is named as missing; otherwise the
        // first file that does not exist is named.
        const QString missing = files.isEmpty() ? options.files : UpgradeInputs::missingFile(files);
        if (!missing.isEmpty())
            return cliStop(context, CliFailed,
                           langText(112023, QStringLiteral("%1 该文件不存在.")).arg(missing));
    }
    // One line is read with no repeat, since it is the cameras' existing password.
    const std::optional<QByteArray> typed = CliSecretInput::readLine(context.err, "Password: ");
    if (!typed)
        return cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));
    if (typed->isEmpty())
        return cliStop(context, CliFailed, langText(90022, QStringLiteral("Password can't be empty.")));

    const UpgradeSettings settings = UpgradeSettings::load();
    IpcUpgradeRun::Request request;
    request.kind = options.kind;
    request.credentials = {options.user, *typed};
    request.maxCount = options.maxCount > 0 ? options.maxCount : settings.maxCount;
    request.twiceWaitMs = settings.twiceWaitMs;
    request.restore = options.restore;
    request.keepIp = options.keepIp;
    request.keepUser = options.keepUser;
    // HTTPS is used when either the option or the settings ask for it.
    request.https = options.common.https || settings.httpsInterface;

    // The camera list is fixed here, in MAC order for --all.
    DiscoveryService service;
    CliDiscovery::findCameras(service, options.common.adapters, options.macs, options.common.waitMs);
    // Discovery stops right after the search, so the lists cannot change while the run uses them.
    service.stop();
    // With --mac the given order is kept; --mac and --all are exclusive, so with --all this starts
    // empty and ends sorted.
    QStringList wanted = options.macs;
    if (options.all) {
        for (const ZvIpcInfoEx* camera : service.lists()->allItems())
            wanted.append(camera->mac());
        wanted.sort();
    }
    QStringList missing;
    // MACs from wanted that cannot be made into targets are put into missing.
    request.cameras = UpgradeInputs::targets(*service.lists(), wanted, files,
                                             kind == IpcUpgradeRun::Kind::UploadConfig, missing);

    QJsonArray cameras;
    const bool json = options.common.json;
    const auto report = [&](const QString& mac, const QString& address, bool ok, const QString& text) {
        if (json)
            cameras.append(QJsonObject{{QStringLiteral("mac"), mac},
                                       {QStringLiteral("address"), address},
                                       {QStringLiteral("ok"), ok},
                                       {QStringLiteral("message"), text}});
        else
            context.out << text << "\n";
        context.out.flush();
    };
    // Cameras not found count as failed from the start; the run's own failures are added in
    // finished.
    int failed = missing.size();
    QString summary;
    int succeeded = 0;
    // With no targets the SDK is never set up and the summary stays empty.
    if (!request.cameras.isEmpty()) {
        Zv_Sdk_Init();
        IpcUpgradeRun run(Clock::system(), RebootQueue::shared());
        // Progress is shown only to a terminal and never in JSON mode.
        const bool terminal = !json && isatty(STDERR_FILENO) != 0;
        QHash<int, qint64> shownStep;
        QObject::connect(&run, &IpcUpgradeRun::cameraProgress, [&](int index, qint64 sent, qint64 total) {
            // Progress in tenths: 3500000 of 10000000 bytes gives step 3, shown as 30%; a line is
            // printed only when a camera's step changes.
            const qint64 step = total > 0 ? sent * 10 / total : 0;
            if (!terminal || shownStep.value(index, -1) == step)
                return;
            shownStep.insert(index, step);
            const CameraTarget& camera = request.cameras.at(index);
            context.err << "[" << camera.mac << "] [" << camera.address << "] " << step * 10 << "% (" << sent
                        << " of " << total << " bytes)\n";
            context.err.flush();
        });
        QObject::connect(&run, &IpcUpgradeRun::cameraLine,
                         [&](int index, const QString& text, bool failure, bool interim) {
                             const CameraTarget& camera = request.cameras.at(index);
                             // Queued reboots are told again with their outcome; JSON keeps only the outcome.
                             if (json && interim)
                                 return;
                             report(camera.mac, camera.address, !failure, text);
                         });
        QObject::connect(&run, &IpcUpgradeRun::waiting, [&](int ms) {
            if (!json)
                context.err << "Waiting " << ms / 1000 << " s for the second pass\n";
        });
        // Set by finished; waitUntil below has no practical time limit and returns only on this
        // flag.
        bool done = false;
        QObject::connect(&run, &IpcUpgradeRun::finished,
                         [&](const QString& title, const QString& text, int, int ok, int bad) {
                             done = true;
                             summary = title + QStringLiteral(": ") + text;
                             succeeded = ok;
                             failed += bad;
                         });
        run.start(request);
        CliDiscovery::waitUntil([&] { return done; }, std::numeric_limits<int>::max());
        // Matches the Zv_Sdk_Init above, after the run has finished.
        Zv_Sdk_Destroy();
    }
    // Not-found cameras are reported after the run's own lines, with an empty address.
    for (const QString& mac : qAsConst(missing))
        report(mac, QString(), false, QStringLiteral("[%1] not found on the network").arg(mac));
    if (json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), failed == 0 && !wanted.isEmpty()},
                                                 {QStringLiteral("cameras"), cameras},
                                                 {QStringLiteral("summary"), summary},
                                                 {QStringLiteral("succeeded"), succeeded},
                                                 {QStringLiteral("failed"), failed}})
                           .toJson(QJsonDocument::Indented);
    else if (!summary.isEmpty())
        context.out << summary << "\n";
    if (wanted.isEmpty() && !json)
        context.err << "kestrix-cli " << context.command << ": no camera found\n";
    // An empty camera list gives exit code 1 even though nothing failed.
    return failed == 0 && !wanted.isEmpty() ? CliOk : CliFailed;
}

// Four commands share runBatch and differ only in the kind they pass.
const CliCommandRegistration upgradeReg{"upgrade", "upgrade the firmware of cameras in batches",
                                        [](const QStringList& args, CliContext& context) {
                                            return runBatch(args, context, IpcUpgradeRun::Kind::Upgrade);
                                        }};
const CliCommandRegistration rebootReg{"reboot", "reboot cameras",
                                       [](const QStringList& args, CliContext& context) {
                                           return runBatch(args, context, IpcUpgradeRun::Kind::Reboot);
                                       }};
const CliCommandRegistration resetReg{"reset", "reset cameras to factory settings",
                                      [](const QStringList& args, CliContext& context) {
                                          return runBatch(args, context, IpcUpgradeRun::Kind::Reset);
                                      }};
const CliCommandRegistration uploadReg{"upload-config", "upload a configuration file to cameras",
                                       [](const QStringList& args, CliContext& context) {
                                           return runBatch(args, context, IpcUpgradeRun::Kind::UploadConfig);
                                       }};

} // namespace
