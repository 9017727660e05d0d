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

constexpr int kHelpShown = -1;

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli activate (--mac MAC ... | --all-inactive) [--questions FILE] [OPTIONS]\n"
              "Reads the new \"admin\" password from standard input.\n"
              "  --questions FILE  CSV with the header type,question,answer and three lines: type is the\n"
              "                    number of a listed question (0-11) or 12 for an own question text\n"
              "  --batch N         cameras per batch (default: IpcActivate/MAXCOUNT of config.cfg)\n"
              "  --raw             use raw frames from the start instead of UDP\n"
              "  --adapter NAME    search on this adapter only (repeatable)\n"
              "  --wait SECONDS    how long to look for the cameras first (default 5)\n"
              "  --json            print the per-camera results as JSON\n"
              "Exit codes: 0 every camera activated, 1 any refused or failed, 2 wrong usage.\n";
}

struct Options
{
    QStringList macs;
    bool allInactive = false;
    QString questionsPath;
    int batch = 0;
    bool raw = false;
    CliDiscovery::CommonOptions common;
};

int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0) {
            context.err << "kestrix-cli activate: " << arg << " needs a valid value\n";
            return CliUsage;
        }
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
            if (!ZvMac::fromColonText(args.at(++i), mac)) {
                context.err << "kestrix-cli activate: '" << args.at(i) << "' is not a MAC address\n";
                return CliUsage;
            }
            options.macs.append(ZvMac::toDisplay(mac));
        } else if (arg == QLatin1String("--questions") && hasValue) {
            options.questionsPath = args.at(++i);
        } else if (arg == QLatin1String("--batch") && hasValue) {
            bool ok = false;
            options.batch = args.at(++i).toInt(&ok);
            if (!ok || options.batch < 1) {
                context.err << "kestrix-cli activate: --batch takes a positive number\n";
                return CliUsage;
            }
        } else {
            context.err << "kestrix-cli activate: unknown option or missing value: " << arg << "\n";
            return CliUsage;
        }
    }
    if (options.macs.isEmpty() == !options.allInactive) {
        context.err << "kestrix-cli activate: give --mac MAC (repeatable) or --all-inactive\n";
        printUsage(context.err);
        return CliUsage;
    }
    return CliOk;
}

// The three questions of a questions file; false (with the reason) when the file is unusable.
bool readQuestions(const QString& path, std::array<ZvspDocuments::SecurityQuestion, 3>& questions,
                   QString& error)
{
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
    if (table.rows.size() != 4 || table.rows.first() != expectedHeader) {
        error = QStringLiteral("expected the header type,question,answer and three lines");
        return false;
    }
    PasswordPolicy::Question checked[3];
    for (int i = 0; i < 3; ++i) {
        const QStringList& row = table.rows[i + 1];
        bool ok = false;
        const int type = row.value(0).trimmed().toInt(&ok);
        if (row.size() != 3 || !ok || type < 0 || type > PasswordPolicy::kCustomQuestion) {
            error = QStringLiteral("line %1: expected a type from 0 to 12, a question and an answer")
                        .arg(table.lineNumbers[i + 1]);
            return false;
        }
        checked[i] = {type, type == PasswordPolicy::kCustomQuestion ? row[1].trimmed() : QString(), row[2]};
        questions[i] = {checked[i].type, checked[i].question, checked[i].answer};
    }
    const PasswordPolicy::QuestionVerdict verdict = PasswordPolicy::checkQuestions(checked);
    if (!verdict.ok()) {
        error = QStringLiteral("question %1: %2").arg(verdict.questionIndex).arg(verdict.message);
        return false;
    }
    return true;
}

int runActivate(const QStringList& args, CliContext& context)
{
    Options options;
    const int parsed = parseArguments(args, options, context);
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;

    ActivationRequest request;
    request.raw = options.raw;
    if (!options.questionsPath.isEmpty()) {
        QString error;
        if (!readQuestions(options.questionsPath, request.questions, error)) {
            context.err << "kestrix-cli activate: " << options.questionsPath << ": " << error << "\n";
            return CliFailed;
        }
        request.setQuestions = true;
    }
    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "New admin password: ");
    if (!password)
        return CliFailed;
    request.password = QString::fromUtf8(*password);

    DiscoveryService service;
    CliDiscovery::findCameras(service, options.common.adapters, options.macs, options.common.waitMs);

    QStringList targets;
    PasswordPolicy::Level level = PasswordPolicy::Low;
    const QList<ZvIpcInfoEx*> cameras = service.lists()->allItems();
    for (const ZvIpcInfoEx* camera : cameras) {
        if (options.allInactive && camera->activeStatus() != 1)
            targets.append(camera->mac());
    }
    for (const QString& mac : qAsConst(options.macs)) {
        const ZvIpcInfoEx* camera = service.lists()->find(mac);
        if (!camera) {
            context.err << mac << ": not found on the network\n";
            service.stop();
            return CliFailed;
        }
        if (camera->activeStatus() == 1) {
            context.err << mac << ": "
                        << langText(85006,
                                    QStringLiteral("The activated Camera is not allowed to reactivate."))
                        << "\n";
            service.stop();
            return CliFailed;
        }
        targets.append(mac);
    }
    for (const QString& mac : qAsConst(targets)) {
        const ZvIpcInfoEx* camera = service.lists()->find(mac);
        level = std::max(level, PasswordPolicy::levelOfStrengthType(camera ? camera->pwdStrengthType() : -1));
    }
    if (targets.isEmpty()) {
        context.err << "kestrix-cli activate: no inactive camera found\n";
        service.stop();
        return options.allInactive ? CliOk : CliFailed;
    }
    const PasswordPolicy::Verdict verdict = PasswordPolicy::checkPassword(request.password, level);
    if (!verdict.ok()) {
        context.err << "kestrix-cli activate: " << verdict.message << "\n";
        service.stop();
        return CliFailed;
    }

    const ActivationSettings settings = ActivationSettings::load();
    IpcActivationRun run(service);
    const int batchSize = options.batch > 0 ? options.batch : settings.maxCount;
    run.setBatchSize(batchSize);
    run.setIv(settings.iv);
    QObject::connect(&run, &IpcActivationRun::log,
                     [&](const QString& text, bool) { context.err << text << "\n"; });
    QObject::connect(&run, &IpcActivationRun::keyFailure,
                     [&](const QString& text) { context.err << "kestrix-cli activate: " << text << "\n"; });
    QObject::connect(&run, &IpcActivationRun::activationSummary,
                     [&](const QString& text) { context.err << text << "\n"; });
    QObject::connect(&run, &IpcActivationRun::questionsSummary,
                     [&](const QString& text) { context.err << text << "\n"; });
    if (!run.start(targets, request)) {
        service.stop();
        return CliFailed;
    }
    // Each batch ends within two time-outs per camera (UDP, then raw frames); questions add a round.
    const int batches = (int(targets.size()) + batchSize - 1) / batchSize;
    CliDiscovery::waitUntil([&] { return !run.isRunning(); },
                            40000 * batches * (request.setQuestions ? 2 : 1) + 10000);
    service.stop();

    const QMap<QString, int> activation = run.activationResults();
    const QMap<QString, int> questions = run.questionResults();
    int failed = 0;
    QJsonArray devices;
    for (const QString& mac : qAsConst(targets)) {
        const bool activated = activation.value(mac) == IpcActivationRun::Succeeded;
        const bool questionsSet =
            !request.setQuestions || questions.value(mac) == IpcActivationRun::Succeeded;
        const bool ok = activated && questionsSet;
        failed += ok ? 0 : 1;
        if (options.common.json) {
            QJsonObject device{{QStringLiteral("mac"), mac},
                               {QStringLiteral("activated"), activated},
                               {QStringLiteral("ok"), ok}};
            if (request.setQuestions)
                device.insert(QStringLiteral("questionsSet"), questionsSet);
            devices.append(device);
        } else {
            context.out << mac << "  " << (activated ? "activated" : "failed")
                        << (request.setQuestions && activated
                                ? (questionsSet ? ", questions set" : ", questions failed")
                                : "")
                        << "\n";
        }
    }
    if (options.common.json) {
        const QJsonObject report{{QStringLiteral("devices"), devices},
                                 {QStringLiteral("succeeded"), int(targets.size()) - failed},
                                 {QStringLiteral("failed"), failed}};
        context.out << QJsonDocument(report).toJson(QJsonDocument::Indented);
    }
    return failed == 0 ? CliOk : CliFailed;
}

const CliCommandRegistration reg{"activate", "give inactive cameras their first password", &runActivate};

} // namespace
