// kestrix-cli settings / stream: reads one camera's settings pages, writes pages from a file to many
// cameras, and sets one stream's encoder values on many cameras, with the rules of the video page.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "ipc/settings/IpcSettingsBatch.h"
#include "ipc/settings/IpcSettingsPages.h"
#include "ipc/settings/IpcVideoWrite.h"
#include "ipc/settings/VideoStreamChange.h"
#include "ipc/settings/VideoStreamRules.h"
#include "sdk/ZvIpcSdk.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

// Returned by parseArguments after help was printed; runCommand turns it into CliOk, so asking for
// help succeeds, while a bare command with no arguments at all still ends as CliUsage.
constexpr int kHelpShown = -1;
// Long enough for the slowest camera of a batch to give up on its own.
constexpr int kBatchTimeoutMs = 30 * 60 * 1000;
// 1 << 20 is 1048576 bytes, the 1 MiB limit named in readPages' message; the file is also read
// only up to this many bytes.
constexpr qint64 kMaxSettingsFile = 1 << 20;

// Everything parseArguments collects for both commands: settings uses from, stream uses stream and
// streamGiven, and both share action, macs, all, user and the discovery and output options in
// common.
struct Options
{
    QString action; // get, set
    QStringList macs;
    bool all = false;
    QString user = QStringLiteral("admin");
    QString from;
    VideoStreamChange stream;
    // True only after --stream named main, sub or third; stream set refuses to run without it,
    // because the change would otherwise carry no valid stream index.
    bool streamGiven = false;
    CliDiscovery::CommonOptions common;
};

void printSettingsUsage(QTextStream& stream)
{
    stream
        << "Usage: kestrix-cli settings get --mac MAC [--user U] [--json] [--adapter NAME] [--wait SECONDS]\n"
           "       kestrix-cli settings set (--mac MAC ... | --all) --from FILE.json [--user U] [--json]\n"
           "                                [--adapter NAME] [--wait SECONDS]\n\n"
           "get prints every settings page of one camera; with --json as the document that set reads.\n"
           "set writes the pages present in the file to each camera: each page is read from the camera\n"
           "first and the file's values laid over it; a camera whose read fails gets nothing.\n"
           "The login password is read from standard input.\n"
           "Exit codes: 0 every camera done, 1 any failed, 2 wrong usage.\n";
}

void printStreamUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli stream set (--mac MAC ... | --all) --stream main|sub|third [--codec C]\n"
              "                              [--size W*H] [--fps N] [--bitrate KBPS] [--gop N]\n"
              "                              [--profile base|main|high] [--user U] [--json]\n"
              "                              [--adapter NAME] [--wait SECONDS]\n\n"
              "Sets one stream on each camera. Values not given stay as the camera has them; a new size\n"
              "or codec without --bitrate brings the size's usual bit rate; the I-frame interval (--gop)\n"
              "is held to the camera model's range. Codecs: H.264, H.265, MJPEG, MPEG4.\n"
              "The login password is read from standard input.\n"
              "Exit codes: 0 every camera done, 1 any failed, 2 wrong usage.\n";
}

int usage(CliContext& context, const QString& problem)
{
    context.err << "kestrix-cli " << context.command << ": " << problem << "\n";
    return CliUsage;
}

// Parses text as a decimal int and stores it only when it lies in low..high inclusive; on a parse
// failure or an out-of-range value target keeps what it had, and the false result makes the caller
// report wrong usage. Example: "0" for --fps (1..240) fails, while "25" sets frameRate to 25.
bool takeNumber(const QString& text, int low, int high, std::optional<int>& target)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    target = value;
    return true;
}

// A stream option with its value; false when the value does not fit.
bool takeStreamOption(const QString& option, const QString& value, Options& options)
{
    VideoStreamChange& change = options.stream;
    if (option == QLatin1String("--stream")) {
        static const QStringList kNames{QStringLiteral("main"), QStringLiteral("sub"),
                                        QStringLiteral("third")};
        // indexOf gives 0, 1 or 2 for the known names and -1 for anything else, so "sub" becomes
        // stream 1 and an unknown name leaves -1, clears streamGiven and fails the option.
        change.stream = int(kNames.indexOf(value));
        options.streamGiven = change.stream >= 0;
        return options.streamGiven;
    }
    if (option == QLatin1String("--codec")) {
        QStringList problems;
        // The codec text goes through the same JSON reader that builds a stream change, so the
        // command line accepts exactly the codec spellings that reader does; any problem it lists
        // fails the option. Only the codec of the parsed change is kept.
        change.codec =
            VideoStreamChange::fromJson(0, QJsonObject{{QStringLiteral("codec"), value}}, problems).codec;
        return problems.isEmpty();
    }
    if (option == QLatin1String("--size")) {
        int width = 0;
        int height = 0;
        // The size must parse as W*H by VideoStreamRules and neither side may exceed 16384; width
        // and height are set together or not at all.
        if (!VideoStreamRules::parseFrameSize(value, width, height) || width > 16384 || height > 16384)
            return false;
        change.width = width;
        change.height = height;
        return true;
    }
    if (option == QLatin1String("--profile")) {
        static const QStringList kProfiles{QStringLiteral("base"), QStringLiteral("main"),
                                           QStringLiteral("high")};
        // Matching ignores case, and the list position 0, 1 or 2 is turned into the camera's own
        // profile number by profileNumber.
        const int index = int(kProfiles.indexOf(value.toLower()));
        if (index < 0)
            return false;
        change.profile = VideoStreamRules::profileNumber(index);
        return true;
    }
    if (option == QLatin1String("--fps"))
        return takeNumber(value, 1, 240, change.frameRate);
    if (option == QLatin1String("--bitrate"))
        return takeNumber(value, 16, 102400, change.bitrate);
    // Held to the model's range per camera, like the page's field with its 999 bound.
    return takeNumber(value, 0, 999, change.gop);
}

// Returns CliOk when the options are complete, kHelpShown after help went to standard output, or
// CliUsage after a message on standard error. The first argument must be the action; streamCommand
// decides which actions and options are accepted, so one parser serves both commands.
int parseArguments(const QStringList& args, Options& options, CliContext& context, bool streamCommand)
{
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        streamCommand ? printStreamUsage(context.out) : printSettingsUsage(context.out);
        // No arguments at all is wrong usage even though the usage text is printed; an explicit
        // --help is not.
        return args.isEmpty() ? CliUsage : kHelpShown;
    }
    options.action = args.first();
    const bool validAction =
        streamCommand ? options.action == QLatin1String("set")
                      : options.action == QLatin1String("get") || options.action == QLatin1String("set");
    if (!validAction)
        return usage(context, QStringLiteral("unknown action %1").arg(options.action));
    static const QStringList kStreamOptions{QStringLiteral("--stream"),  QStringLiteral("--codec"),
                                            QStringLiteral("--size"),    QStringLiteral("--fps"),
                                            QStringLiteral("--bitrate"), QStringLiteral("--gop"),
                                            QStringLiteral("--profile")};
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            streamCommand ? printStreamUsage(context.out) : printSettingsUsage(context.out);
            return kHelpShown;
        }
        // Shared options are tried first: a negative result means the option's value was not
        // valid, a positive one means the option was one of the shared ones and this loop moves
        // on.
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return usage(context, arg + QStringLiteral(" needs a valid value"));
        if (common > 0)
            continue;
        if (arg == QLatin1String("--all")) {
            options.all = true;
            continue;
        }
        // Stream options are recognised only by stream and --from only by settings, so settings
        // set --codec is reported as an unknown option.
        const bool streamOption = streamCommand && kStreamOptions.contains(arg);
        const bool valued = arg == QLatin1String("--mac") || arg == QLatin1String("--user") ||
                            (!streamCommand && arg == QLatin1String("--from")) || streamOption;
        if (!valued)
            return usage(context, QStringLiteral("unknown option ") + arg);
        if (i + 1 >= args.size())
            return usage(context, arg + QStringLiteral(" needs a value"));
        const QString& value = args.at(++i);
        if (arg == QLatin1String("--user")) {
            options.user = value;
        } else if (arg == QLatin1String("--from")) {
            options.from = value;
        } else if (arg == QLatin1String("--mac")) {
            // Each MAC must parse as colon text and is stored in the form toDisplay gives, which
            // is the form findTargets looks up; a MAC given twice is kept twice.
            quint8 mac[6];
            if (!ZvMac::fromColonText(value, mac))
                return usage(context, QStringLiteral("'%1' is not a MAC address").arg(value));
            options.macs.append(ZvMac::toDisplay(mac));
        } else if (!takeStreamOption(arg, value, options)) {
            return usage(context, QStringLiteral("%1 does not take '%2'").arg(arg, value));
        }
    }
    const bool get = options.action == QLatin1String("get");
    // get needs exactly one --mac and no --all.
    if (get && (options.all || options.macs.size() != 1))
        return usage(context, QStringLiteral("get reads one camera: give one --mac"));
    // set needs exactly one of the two ways of choosing cameras: --all together with --mac, or
    // neither, makes the sum differ from 1 and is refused.
    if (!get && int(options.all) + int(!options.macs.isEmpty()) != 1)
        return usage(context, QStringLiteral("give --mac or --all"));
    if (!streamCommand && !get && options.from.isEmpty())
        return usage(context, QStringLiteral("set needs --from FILE.json"));
    if (streamCommand && !options.streamGiven)
        return usage(context, QStringLiteral("give --stream main, sub or third"));
    return CliOk;
}

// The cameras named, found on the network first; MACs that did not answer go to missing.
QVector<IpcCameraTarget> findTargets(const Options& options, QStringList& missing)
{
    // Discovery runs for the wait the user gave and is stopped before the lists are read, so
    // targets are built from the cameras found in that time.
    DiscoveryService service;
    CliDiscovery::findCameras(service, options.common.adapters, options.macs, options.common.waitMs);
    service.stop();
    QVector<IpcCameraTarget> targets;
    const auto add = [&targets](const ZvIpcInfoEx& camera) {
        targets.append({camera.mac(), camera.ipv4Address(), camera.httpPort()});
    };
    // With --all every discovered camera is taken and sorted by MAC, giving a stable output order;
    // options.macs is empty then, because parseArguments refuses --all with --mac.
    if (options.all) {
        for (const ZvIpcInfoEx* camera : service.lists()->allItems())
            add(*camera);
        std::sort(targets.begin(), targets.end(),
                  [](const IpcCameraTarget& a, const IpcCameraTarget& b) { return a.mac < b.mac; });
    }
    // Named cameras keep the order they were given in; a MAC that no camera answered for goes to
    // missing instead of targets.
    for (const QString& mac : options.macs) {
        const ZvIpcInfoEx* camera = service.lists()->find(mac);
        if (camera)
            add(*camera);
        else
            missing.append(mac);
    }
    return targets;
}

// Runs job on every target from the bounded pool and prints one line per camera as each finishes.
int runBatch(const QVector<IpcCameraTarget>& targets, const QStringList& missing,
             const IpcSettingsBatch::Job& job, CliContext& context, bool json)
{
    // One result per target, filled by the row the batch reports, so results line up with targets
    // whatever order the cameras finish in.
    QVector<IpcCameraJobResult> results(targets.size());
    // done starts true for an empty target list so the wait below does not run for nothing.
    bool done = targets.isEmpty();
    IpcSettingsBatch batch;
    QObject::connect(&batch, &IpcSettingsBatch::cameraFinished,
                     [&](int row, const IpcCameraJobResult& result) {
                         results[row] = result;
                         // In JSON mode nothing is printed per camera; the whole report is written
                         // once after the batch.
                         if (!json)
                             context.out << result.line << "\n" << Qt::flush;
                     });
    QObject::connect(&batch, &IpcSettingsBatch::finished, [&done](int, int) { done = true; });
    // The SDK is initialised just before the batch starts and destroyed once the wait below
    // returns.
    Zv_Sdk_Init();
    batch.start(targets, job);
    // Returns when finished fires or kBatchTimeoutMs has passed, whichever comes first.
    CliDiscovery::waitUntil([&done] { return done; }, kBatchTimeoutMs);
    Zv_Sdk_Destroy();
    // Missing cameras count as failures from the start. Example: 3 targets with one failing plus 2
    // missing give failed 3 and 5 entries, so succeeded is 5 - 3 = 2.
    int failed = int(missing.size());
    QJsonArray cameras;
    for (int row = 0; row < targets.size(); ++row) {
        failed += results[row].ok ? 0 : 1;
        cameras.append(QJsonObject{{QStringLiteral("mac"), targets[row].mac},
                                   {QStringLiteral("address"), targets[row].address},
                                   {QStringLiteral("ok"), results[row].ok},
                                   {QStringLiteral("messageId"), results[row].messageId},
                                   {QStringLiteral("message"), results[row].line}});
    }
    for (const QString& mac : missing) {
        cameras.append(QJsonObject{{QStringLiteral("mac"), mac},
                                   {QStringLiteral("ok"), false},
                                   {QStringLiteral("message"), QStringLiteral("not found on the network")}});
        if (!json)
            context.out << "[" << mac << "] not found on the network\n";
    }
    if (json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("cameras"), cameras},
                                                 {QStringLiteral("succeeded"), int(cameras.size()) - failed},
                                                 {QStringLiteral("failed"), failed}})
                           .toJson(QJsonDocument::Indented);
    // Exit 1 when any camera failed or was not found, as the usage text promises.
    return failed == 0 ? CliOk : CliFailed;
}

// Reads the login password from standard input; a line refused by CliSecretInput or an empty line
// stops the command, stores the CliFailed exit code in exitCode and returns nullopt.
std::optional<QByteArray> readPassword(CliContext& context, int& exitCode)
{
    std::optional<QByteArray> typed = CliSecretInput::readLine(context.err, "Password: ");
    if (!typed) {
        exitCode = cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));
        return std::nullopt;
    }
    if (typed->isEmpty()) {
        exitCode =
            cliStop(context, CliFailed, langText(110032, QStringLiteral("Password can not be empty!")));
        return std::nullopt;
    }
    return typed;
}

// Loads the --from file into pages and checks it before any camera is contacted; each failure
// prints through cliStop and returns its code, so a bad file never reaches the password prompt or
// discovery.
int readPages(const QString& path, QJsonObject& pages, CliContext& context)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cliStop(context, CliFailed, QStringLiteral("cannot open %1").arg(path));
    // The size is checked before reading, and the read itself is also capped at the same limit.
    if (file.size() > kMaxSettingsFile)
        return cliStop(context, CliFailed, QStringLiteral("%1 is larger than 1 MiB").arg(path));
    // parse must produce a JSON object with distinct member names; check then lists every value
    // that cannot be written, and all of those problems are printed together.
    if (!IpcSettingsPages::parse(file.read(kMaxSettingsFile), pages))
        return cliStop(context, CliFailed,
                       QStringLiteral("%1 is not a JSON object with distinct member names").arg(path));
    const QStringList problems = IpcSettingsPages::check(pages);
    if (!problems.isEmpty())
        return cliStop(context, CliFailed, QStringLiteral("%1 cannot be written").arg(path), problems);
    return CliOk;
}

// Reads every settings page of one camera into pages; the SDK lives only for this one read.
int runSettingsGet(const IpcCameraTarget& target, const QString& user, const QByteArray& password,
                   CliContext& context, bool json)
{
    Zv_Sdk_Init();
    QJsonObject pages;
    const IpcCameraJobResult result =
        IpcSettingsPages::read(target, user, QString::fromUtf8(password), pages);
    Zv_Sdk_Destroy();
    if (json) {
        // The pages object is printed as it was read, with an added camera member reporting the
        // address and the read's outcome.
        QJsonObject document = pages;
        document.insert(QStringLiteral("camera"), QJsonObject{{QStringLiteral("mac"), target.mac},
                                                              {QStringLiteral("address"), target.address},
                                                              {QStringLiteral("ok"), result.ok},
                                                              {QStringLiteral("message"), result.line}});
        context.out << QJsonDocument(document).toJson(QJsonDocument::Indented);
    } else {
        context.out << result.line << "\n";
        // Each page is printed on one line: its name, then a compact JSON object holding that page
        // under its name.
        for (auto page = pages.begin(); page != pages.end(); ++page)
            context.out
                << page.key() << ": "
                << QJsonDocument(QJsonObject{{page.key(), page.value()}}).toJson(QJsonDocument::Compact)
                << "\n";
    }
    return result.ok ? CliOk : CliFailed;
}

// Steps run in a fixed order: arguments, settings file, password, discovery, then the work, so
// mistakes in the file or password show before the slow network search.
int runCommand(const QStringList& args, CliContext& context, bool streamCommand)
{
    Options options;
    const int parsed = parseArguments(args, options, context, streamCommand);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;
    QJsonObject pages;
    if (!streamCommand && options.action == QLatin1String("set")) {
        const int read = readPages(options.from, pages, context);
        if (read != CliOk)
            return read;
    }
    int exitCode = CliOk;
    const std::optional<QByteArray> password = readPassword(context, exitCode);
    if (!password)
        return exitCode;
    QStringList missing;
    const QVector<IpcCameraTarget> targets = findTargets(options, missing);
    // get reads only the one named camera, so its absence is a plain failure instead of a batch
    // report.
    if (targets.isEmpty() && !missing.isEmpty() && options.action == QLatin1String("get"))
        return cliStop(context, CliFailed,
                       QStringLiteral("%1 not found on the network").arg(missing.first()));
    // Both lists can be empty only with --all when discovery found no camera.
    if (targets.isEmpty() && missing.isEmpty())
        return cliStop(context, CliFailed, langText(90010, QStringLiteral("Please select one device.")));
    const QString user = options.user;
    // The jobs capture user, secret and the change or pages by value, so every camera's job has
    // its own copy independent of this function's locals.
    const QString secret = QString::fromUtf8(*password);
    if (options.action == QLatin1String("get"))
        return runSettingsGet(targets.first(), user, *password, context, options.common.json);
    IpcSettingsBatch::Job job;
    if (streamCommand) {
        // The single change is wrapped in a list because IpcVideoWrite::run takes a list of
        // changes.
        const QVector<VideoStreamChange> changes{options.stream};
        job = [user, secret, changes](const IpcCameraTarget& target) {
            return IpcVideoWrite::run(target, user, secret, changes);
        };
    } else {
        job = [user, secret, pages](const IpcCameraTarget& target) {
            return IpcSettingsPages::write(target, user, secret, pages);
        };
    }
    return runBatch(targets, missing, job, context, options.common.json);
}

int runSettings(const QStringList& args, CliContext& context)
{
    return runCommand(args, context, false);
}

int runStream(const QStringList& args, CliContext& context)
{
    return runCommand(args, context, true);
}

// Each object ties a command name and its summary to a run function; both commands share
// runCommand and differ only in streamCommand.
const CliCommandRegistration settingsReg{
    "settings", "read a camera's settings pages or write them to cameras", &runSettings};
const CliCommandRegistration streamReg{"stream", "set one video stream on cameras", &runStream};

} // namespace
