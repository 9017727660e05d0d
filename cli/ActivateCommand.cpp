// kestrix-cli activate: gives inactive cameras their first administrator password (and optionally
// security questions), in batches, like the network page. The password comes from standard input.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "base/CsvText.h"
#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvMac.h"
#include "ipc/ActivationSettings.h"
#include "ipc/IpcActivationRun.h"
#include "ipc/PasswordPolicy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Sentinel returned by parseArguments after the help text is printed; it differs from CliOk and
// from every cliStop code, so runActivate can turn it into exit code 0 without running anything.
constexpr int kHelpShown = -1;

// The caller picks the stream: standard output for --help, standard error when the arguments are
// wrong.
void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli activate (--mac MAC ... | --all-inactive) [--questions FILE] [OPTIONS]\n"
              "Reads the new \"admin\" password from standard input (on a terminal: twice). A password that\n"
              "fails the lowest password policy is refused before the search; the cameras' own policy\n"
              "level is checked once they are found. A named camera that is not found or already active\n"
              "stops the run before anything is sent.\n"
              "  --questions FILE  CSV with the header type,question,answer and three lines: type is the\n"
              "                    number of a listed question (0-11) or 12 for an own question text\n"
              "  --batch N         cameras per batch (default: IpcActivate/MAXCOUNT of config.cfg)\n"
              "  --raw             use raw frames from the start instead of UDP\n"
              "  --adapter NAME    search on this adapter only (repeatable)\n"
              "  --wait SECONDS    how long to look for the cameras first (default 5)\n"
              "  --json            print the outcome as JSON, refusals included\n"
              "Exit codes: 0 every camera activated, 1 any refused or failed, 2 wrong usage.\n";
}

// Filled by parseArguments and read only by runActivate.
struct Options
{
    // Stored in ZvMac::toDisplay form, so later lookups in the device lists use one spelling
    // however the user typed the address.
    QStringList macs;
    bool allInactive = false;
    QString questionsPath;
    // 0 means --batch was not given; runActivate then uses the maxCount of the loaded
    // ActivationSettings.
    int batch = 0;
    bool raw = false;
    // Adapters, wait time and the other shared options, filled by CliDiscovery::takeCommonOption.
    CliDiscovery::CommonOptions common;
};

// Returns CliOk, kHelpShown or the code that cliStop gives back; it stops at the first bad
// argument.
int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // Shared options are tried first: a negative result means the option lacked a valid value,
        // a positive one means it was consumed (possibly advancing i past its value), and 0 hands
        // the argument to the checks below.
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return cliStop(context, CliUsage, arg + QStringLiteral(" needs a valid value"));
        if (common > 0)
            continue;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(context.out);
            return kHelpShown;
        }
        if (arg == QLatin1String("--all-inactive")) {
            options.allInactive = true;
        } else if (arg == QLatin1String("--raw")) {
            options.raw = true;
        } else if (arg == QLatin1String("--mac") && hasValue) {
            quint8 mac[6];
            // The value is consumed here, so the error message below reads args.at(i) and shows
            // the rejected text.
            if (!ZvMac::fromColonText(args.at(++i), mac))
                return cliStop(context, CliUsage,
                               QStringLiteral("'%1' is not a MAC address").arg(args.at(i)));
            options.macs.append(ZvMac::toDisplay(mac));
        } else if (arg == QLatin1String("--questions") && hasValue) {
            options.questionsPath = args.at(++i);
        } else if (arg == QLatin1String("--batch") && hasValue) {
            bool ok = false;
            // A non-numeric text leaves ok false; 0 and negative numbers are refused as well.
            options.batch = args.at(++i).toInt(&ok);
            if (!ok || options.batch < 1)
                return cliStop(context, CliUsage, QStringLiteral("--batch takes a positive number"));
        } else {
            return cliStop(context, CliUsage, QStringLiteral("unknown option or missing value: ") + arg);
        }
    }
    // True when both modes or neither are given: with --mac and --all-inactive, isEmpty() is false
    // and !allInactive is false, so the two sides match and the run is refused.
    if (options.macs.isEmpty() == !options.allInactive) {
        printUsage(context.err);
        return cliStop(context, CliUsage, QStringLiteral("give --mac MAC (repeatable) or --all-inactive"));
    }
    // Adapter names are checked only after the loop, so the error can list every unknown name at
    // once.
    const QStringList unknown = CliDiscovery::unknownAdapters(options.common.adapters);
    if (!unknown.isEmpty())
        return cliStop(context, CliUsage,
                       QStringLiteral("no such network adapter: ") + unknown.join(QStringLiteral(", ")));
    return CliOk;
}

// The three questions of a questions file; false (with the reason) when the file is unusable.
bool readQuestions(const QString& path, std::array<ZvspDocuments::SecurityQuestion, 3>& questions,
                   QString& error)
{
    // Only the first 64 KiB are read; a longer file is cut there, and the parse and row-count
    // checks below then decide.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const CsvText::Table table = CsvText::parse(QString::fromUtf8(file.read(64 * 1024)));
    if (!table.error.isEmpty()) {
        error = QStringLiteral("line %1: %2").arg(table.errorLine).arg(table.error);
        return false;
    }
    const QStringList expectedHeader{QStringLiteral("type"), QStringLiteral("question"),
                                     QStringLiteral("answer")};
    // Exactly four rows are required: a header that matches type,question,answer as written, then
    // one row per question.
    if (table.rows.size() != 4 || table.rows.first() != expectedHeader) {
        error = QStringLiteral("expected the header type,question,answer and three lines");
        return false;
    }
    PasswordPolicy::Question checked[3];
    for (int i = 0; i < 3; ++i) {
        const QStringList& row = table.rows[i + 1];
        bool ok = false;
        // QStringList::value gives an empty string for a short row, so toInt fails here instead of
        // reading past the end; the size check also refuses rows with extra fields.
        const int type = row.value(0).trimmed().toInt(&ok);
        if (row.size() != 3 || !ok || type < 0 || type > PasswordPolicy::kCustomQuestion) {
            error = QStringLiteral("line %1: expected a type from 0 to 12, a question and an answer")
                        .arg(table.lineNumbers[i + 1]);
            return false;
        }
        // The question text is kept only for the custom type 12 (trimmed); for a listed question
        // it stays empty. The answer is kept untrimmed. checked feeds the policy check, and
        // questions is what the request sends.
        checked[i] = {type, type == PasswordPolicy::kCustomQuestion ? row[1].trimmed() : QString(), row[2]};
        questions[i] = {checked[i].type, checked[i].question, checked[i].answer};
    }
    // The policy judges all three questions together; the verdict names the question index that
    // failed.
    const PasswordPolicy::QuestionVerdict verdict = PasswordPolicy::checkQuestions(checked);
    if (!verdict.ok()) {
        error = QStringLiteral("question %1: %2").arg(verdict.questionIndex).arg(verdict.message);
        return false;
    }
    return true;
}

// Order of the run: arguments, questions file, password, lowest policy, search, named-camera
// check, per-camera policy level, activation in batches, wait, report.
int runActivate(const QStringList& args, CliContext& context)
{
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;

    ActivationRequest request;
    request.raw = options.raw;
    // The questions file is checked before the password prompt, so an unusable file fails without
    // anything being typed.
    if (!options.questionsPath.isEmpty()) {
        QString error;
        if (!readQuestions(options.questionsPath, request.questions, error))
            return cliStop(context, CliFailed, options.questionsPath + QStringLiteral(": ") + error);
        request.setQuestions = true;
    }
    bool mismatch = false;
    // Gives nullopt when the input holds a NUL byte; mismatch is set when the two entries on a
    // terminal differ.
    const std::optional<QByteArray> password = CliSecretInput::readNewSecret(
        context.err, "New admin password: ", "Repeat the password: ", &mismatch);
    if (!password)
        return cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));
    request.password = QString::fromUtf8(*password);
    if (mismatch)
        return cliStop(context, CliFailed,
                       langText(90015, QStringLiteral("The two passwords do not match!")));
    // Every camera's policy asks at least this much, so a password that fails it fails before the search;
    // the cameras' own (possibly stricter) level is checked once they are found.
    const PasswordPolicy::Verdict lowest =
        PasswordPolicy::checkPassword(request.password, PasswordPolicy::Low);
    if (!lowest.ok())
        return cliStop(context, CliFailed, lowest.message);

    DiscoveryService service;
    // Fills service's device lists during the wait; discovery stays running until one of the
    // service.stop() calls below.
    CliDiscovery::findCameras(service, options.common.adapters, options.macs, options.common.waitMs);

    QStringList targets;
    PasswordPolicy::Level level = PasswordPolicy::Low;
    const QList<ZvIpcInfoEx*> cameras = service.lists()->allItems();
    for (const ZvIpcInfoEx* camera : cameras) {
        // Only with --all-inactive; activeStatus 1 counts as already active, and any other value
        // makes the camera a target.
        if (options.allInactive && camera->activeStatus() != 1)
            targets.append(camera->mac());
    }
    // Named cameras that cannot be activated stop the whole run, each named with its reason.
    QJsonArray refused;
    QStringList problems;
    const QString notFound = QStringLiteral("not found on the network");
    const QString alreadyActive =
        langText(85006, QStringLiteral("The activated Camera is not allowed to reactivate."));
    // Named cameras are looked up one by one; only those found and not active become targets.
    for (const QString& mac : qAsConst(options.macs)) {
        const ZvIpcInfoEx* camera = service.lists()->find(mac);
        const QString reason = !camera ? notFound : camera->activeStatus() == 1 ? alreadyActive : QString();
        if (reason.isEmpty()) {
            targets.append(mac);
            continue;
        }
        problems.append(mac + QStringLiteral(": ") + reason);
        refused.append(QJsonObject{{QStringLiteral("mac"), mac},
                                   {QStringLiteral("activated"), false},
                                   {QStringLiteral("ok"), false},
                                   {QStringLiteral("message"), reason}});
    }
    // Any refusal stops discovery and returns before run.start, so no camera gets a password; the
    // JSON lists every refused camera with succeeded 0.
    if (!problems.isEmpty()) {
        service.stop();
        return cliStop(context, CliFailed, QStringLiteral("nothing was activated"), problems,
                       {{QStringLiteral("devices"), refused},
                        {QStringLiteral("succeeded"), 0},
                        {QStringLiteral("failed"), int(refused.size())}});
    }
    // The level is the strictest one among the targets; a camera missing from the lists passes -1.
    // With one camera at Low and one stricter, the whole password is checked once at the stricter
    // level.
    for (const QString& mac : qAsConst(targets)) {
        const ZvIpcInfoEx* camera = service.lists()->find(mac);
        level = std::max(level, PasswordPolicy::levelOfStrengthType(camera ? camera->pwdStrengthType() : -1));
    }
    // Reached only with --all-inactive when nothing inactive was found; this counts as success
    // with exit 0 and an empty device list.
    if (targets.isEmpty()) {
        service.stop();
        context.err << "kestrix-cli activate: no inactive camera found\n";
        if (context.json)
            context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), true},
                                                     {QStringLiteral("devices"), QJsonArray()},
                                                     {QStringLiteral("succeeded"), 0},
                                                     {QStringLiteral("failed"), 0}})
                               .toJson(QJsonDocument::Indented);
        return CliOk;
    }
    const PasswordPolicy::Verdict verdict = PasswordPolicy::checkPassword(request.password, level);
    if (!verdict.ok()) {
        service.stop();
        return cliStop(context, CliFailed, verdict.message);
    }

    const ActivationSettings settings = ActivationSettings::load();
    IpcActivationRun run(service);
    // --batch wins over the configured maximum.
    const int batchSize = options.batch > 0 ? options.batch : settings.maxCount;
    run.setBatchSize(batchSize);
    run.setIv(settings.iv);
    // Progress and summaries go to standard error, so standard output carries only the per-camera
    // lines or the JSON.
    QObject::connect(&run, &IpcActivationRun::log,
                     [&](const QString& text, bool) { context.err << text << "\n"; });
    QObject::connect(&run, &IpcActivationRun::keyFailure,
                     [&](const QString& text) { context.err << "kestrix-cli activate: " << text << "\n"; });
    QObject::connect(&run, &IpcActivationRun::activationSummary,
                     [&](const QString& text) { context.err << text << "\n"; });
    QObject::connect(&run, &IpcActivationRun::questionsSummary,
                     [&](const QString& text) { context.err << text << "\n"; });
    // A false result stops discovery and fails the command before any waiting.
    if (!run.start(targets, request)) {
        service.stop();
        return cliStop(context, CliFailed, QStringLiteral("the activation could not start"));
    }
    // Each batch ends within two time-outs per camera (UDP, then raw frames); questions add a round.
    const int batches = (int(targets.size()) + batchSize - 1) / batchSize;
    // Returns when the run stops or the time runs out; the results are read in either case.
    CliDiscovery::waitUntil([&] { return !run.isRunning(); },
                            40000 * batches * (request.setQuestions ? 2 : 1) + 10000);
    service.stop();

    const QMap<QString, int> activation = run.activationResults();
    const QMap<QString, int> questions = run.questionResults();
    int failed = 0;
    QJsonArray devices;
    for (const QString& mac : qAsConst(targets)) {
        // A camera counts as ok only when activation succeeded and, if questions were asked for,
        // they were set too.
        const bool activated = activation.value(mac) == IpcActivationRun::Succeeded;
        const bool questionsSet =
            !request.setQuestions || questions.value(mac) == IpcActivationRun::Succeeded;
        const bool ok = activated && questionsSet;
        failed += ok ? 0 : 1;
        if (context.json) {
            QJsonObject device{{QStringLiteral("mac"), mac},
                               {QStringLiteral("activated"), activated},
                               {QStringLiteral("ok"), ok}};
            if (request.setQuestions)
                device.insert(QStringLiteral("questionsSet"), questionsSet);
            devices.append(device);
        } else {
            // The questions outcome is shown only for activated cameras.
            context.out << mac << "  " << (activated ? "activated" : "failed")
                        << (request.setQuestions && activated
                                ? (questionsSet ? ", questions set" : ", questions failed")
                                : "")
                        << "\n";
        }
    }
    if (context.json) {
        // succeeded is derived as targets minus failed, so the two always add up to the number of
        // targets.
        const QJsonObject report{{QStringLiteral("ok"), failed == 0},
                                 {QStringLiteral("devices"), devices},
                                 {QStringLiteral("succeeded"), int(targets.size()) - failed},
                                 {QStringLiteral("failed"), failed}};
        context.out << QJsonDocument(report).toJson(QJsonDocument::Indented);
    }
    // Any camera that is not ok gives exit code 1.
    return failed == 0 ? CliOk : CliFailed;
}

// Registers the command under "activate" during static initialisation.
const CliCommandRegistration reg{"activate", "give inactive cameras their first password", &runActivate};

} // namespace
