// "kestrix-cli calc": the disk, camera-capacity and recorder-count calculators of the program's
// calculator page, with the same inputs, numbers and refusals.
#include "CliCommand.h"
#include "calculator/BitrateTables.h"
#include "calculator/CalcArguments.h"
#include "calculator/CalculatorPlans.h"
#include "calculator/DiskFormulas.h"
#include "calculator/RecorderCatalogue.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Printed to standard output for --help, and to standard error after every usage error.
const char* const calcUsage =
    "Usage:\n"
    "  kestrix-cli calc disk --channel KBPS[:EVENT%] ... [--hours H] (--days D | --disk-gb G) [--json]\n"
    "      disk space for D days, or days, weeks and months that a disk of G GB holds;\n"
    "      KBPS from the bitrate ladder, EVENT 10..100 in steps of 10 (absent: continuous), H defaults to "
    "24\n"
    "  kestrix-cli calc ipc --recorder MODEL:COUNT ... [--primary KBPS] [--secondary KBPS] [--json]\n"
    "      cameras that the recorders take (a rate left out counts as none)\n"
    "  kestrix-cli calc nvr --model MODEL --cameras PRIMARY+SECONDARY:COUNT ... [--json]\n"
    "      recorders of MODEL needed and which cameras go on each (PRIMARY 0: no primary stream)\n"
    "  kestrix-cli calc models [--json]\n"
    "      the recorder models with their channels and incoming bandwidth\n"
    "Exit codes: 0 done, 1 the calculation refused the input (message as on the page), 2 wrong usage.\n";

// One per subcommand run: parse must be called before the parser or json is read.
struct Invocation
{
    QCommandLineParser parser;
    // Held by reference, so an Invocation must not outlive the context it was given.
    CliContext& context;
    bool json = false;

    explicit Invocation(CliContext& ctx) : context(ctx) {}

    // Prints the problem through cliStop, then the whole usage text, and returns CliUsage so
    // callers can return it as it is.
    int usage(const QString& problem)
    {
        cliStop(context, CliUsage, problem);
        context.err << calcUsage;
        return CliUsage;
    }

    // The page's message, with its catalogue number in the JSON answer.
    int refused(const CalcMessage& message)
    {
        // JSON answers also get the message's catalogue number as messageId.
        return cliStop(context, CliFailed, message.text(), {}, {{QStringLiteral("messageId"), message.id}});
    }

    // A refusal with its page message, or (no message) a total bitrate of 0, where the page stays silent.
    int refusedOrEmpty(const CalcMessage& message)
    {
        // An unset message means the formulas refused a total of 0 kbps, for which the page shows
        // nothing; a text of its own is given here.
        if (message.isSet())
            return refused(message);
        return cliStop(context, CliFailed,
                       QStringLiteral("the channels add up to 0 kbps, nothing to calculate"));
    }

    int printJson(const QJsonObject& object)
    {
        context.out << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return CliOk;
    }

    // Parses the options; returns false (after the usage text) when they are wrong.
    bool parse(const QStringList& args, const QList<QCommandLineOption>& options, int& exitCode)
    {
        // Lets single-dash words such as -json act as their double-dash forms.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions(options);
        // Added here, so every subcommand accepts --json.
        parser.addOption({QStringLiteral("json"), QStringLiteral("Machine-readable output.")});
        // QCommandLineParser takes the first element as the program name, so "calc" is put in
        // front to keep the real arguments.
        if (!parser.parse(QStringList{QStringLiteral("calc")} + args)) {
            exitCode = usage(parser.errorText());
            return false;
        }
        // Every subcommand takes options only.
        if (!parser.positionalArguments().isEmpty()) {
            exitCode =
                usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
            return false;
        }
        json = parser.isSet(QStringLiteral("json"));
        return true;
    }
};

// Builds an option that takes a value, with no description.
QCommandLineOption valueOption(const char* name, const char* valueName)
{
    return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(valueName));
}

int runDisk(const QStringList& args, CliContext& context)
{
    Invocation call(context);
    int exitCode = CliOk;
    if (!call.parse(args,
                    {valueOption("channel", "KBPS[:EVENT%]"), valueOption("hours", "H"),
                     valueOption("days", "D"), valueOption("disk-gb", "G")},
                    exitCode))
        return exitCode;
    const QCommandLineParser& parser = call.parser;

    QList<DiskFormulas::ChannelRow> rows;
    // Each --channel occurrence becomes one row, in the order given.
    for (const QString& text : parser.values(QStringLiteral("channel"))) {
        QString error;
        const auto row = CalcArguments::parseDiskChannel(text, error);
        if (!row)
            return call.usage(error);
        rows.append(*row);
    }
    // Checked after parsing, so a bad channel text is reported before a count that is too high.
    if (rows.size() > DiskFormulas::maxChannels)
        return call.usage(QStringLiteral("at most %1 channels").arg(DiskFormulas::maxChannels));
    const bool byDays = parser.isSet(QStringLiteral("days"));
    // Exactly one of --days and --disk-gb must be given.
    if (byDays == parser.isSet(QStringLiteral("disk-gb")))
        return call.usage(QStringLiteral("give either --days or --disk-gb"));
    // The default 24 goes through the same whole-number parser as a typed value.
    const QString hoursText =
        parser.isSet(QStringLiteral("hours")) ? parser.value(QStringLiteral("hours")) : QStringLiteral("24");
    const std::optional<qint64> hours = CalcArguments::parseDigits(hoursText);
    const std::optional<qint64> amount =
        CalcArguments::parseDigits(parser.value(byDays ? QStringLiteral("days") : QStringLiteral("disk-gb")));
    if (!hours || !amount)
        return call.usage(QStringLiteral("--hours, --days and --disk-gb take whole numbers"));

    // Built for both branches and filled only in JSON mode.
    QJsonObject json{{QStringLiteral("channels"), int(rows.size())}, {QStringLiteral("hoursPerDay"), *hours}};
    if (byDays) {
        // The channel count passed is the number of rows given.
        const auto space = DiskFormulas::diskSpaceForRecordTime(rows, rows.size(), *amount, *hours);
        if (!space.ok)
            return call.refusedOrEmpty(space.message);
        if (call.json) {
            json.insert(QStringLiteral("days"), *amount);
            // The rounded figures the page shows, with the unrounded gigabytes under exactGb.
            json.insert(QStringLiteral("gb"), space.displayedGb);
            json.insert(QStringLiteral("tb"), space.displayedTb);
            json.insert(QStringLiteral("exactGb"), space.gb);
            return call.printJson(json);
        }
        context.out << "Disk space: " << space.displayedGb << " GB (" << space.displayedTb << " TB)\n";
        return CliOk;
    }
    // Reached with --disk-gb: days, weeks and months that the disk holds.
    const auto time = DiskFormulas::recordTimeForDiskSpace(rows, rows.size(), *amount, *hours);
    if (!time.ok)
        return call.refusedOrEmpty(time.message);
    if (call.json) {
        json.insert(QStringLiteral("diskGb"), *amount);
        json.insert(QStringLiteral("days"), qint64(time.days));
        json.insert(QStringLiteral("weeks"), qint64(time.weeks));
        json.insert(QStringLiteral("months"), qint64(time.months));
        return call.printJson(json);
    }
    context.out << "Recording time: " << time.days << " days, " << time.weeks << " weeks, " << time.months
                << " months\n";
    return CliOk;
}

int runIpc(const QStringList& args, CliContext& context)
{
    Invocation call(context);
    int exitCode = CliOk;
    if (!call.parse(args,
                    {valueOption("recorder", "MODEL:COUNT"), valueOption("primary", "KBPS"),
                     valueOption("secondary", "KBPS")},
                    exitCode))
        return exitCode;
    const QCommandLineParser& parser = call.parser;

    QList<IPCCalculateTableData> rows;
    for (const QString& text : parser.values(QStringLiteral("recorder"))) {
        QString error;
        // Rows are numbered from 1 in the order given, so error messages can name the row.
        const auto row = CalcArguments::parseRecorderGroup(text, rows.size() + 1, error);
        if (!row)
            return call.usage(error);
        rows.append(*row);
    }
    // A rate left out stays rateNotChosen, which the usage text describes as counting as none.
    int rates[2] = {BitrateTables::rateNotChosen, BitrateTables::rateNotChosen};
    const char* names[2] = {"primary", "secondary"};
    for (int i = 0; i < 2; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (!parser.isSet(name))
            continue;
        QString error;
        // Index 0 is the primary stream; each stream has its own parser and range.
        const std::optional<int> rate = i == 0 ? CalcArguments::parsePrimaryRate(parser.value(name), error)
                                               : CalcArguments::parseSecondaryRate(parser.value(name), error);
        if (!rate)
            return call.usage(error);
        rates[i] = *rate;
    }

    const auto result = CalculatorPlans::cameraCapacity(rows.size(), rows, rates[0], rates[1]);
    if (!result.ok)
        return call.refused(result.message);
    if (call.json)
        return call.printJson(
            {{QStringLiteral("cameras"), result.cameras}, {QStringLiteral("channels"), result.channels}});
    context.out << "Cameras supported: " << result.cameras << "\nNVR channels: " << result.channels << '\n';
    return CliOk;
}

int runNvr(const QStringList& args, CliContext& context)
{
    Invocation call(context);
    int exitCode = CliOk;
    if (!call.parse(args, {valueOption("model", "MODEL"), valueOption("cameras", "PRIMARY+SECONDARY:COUNT")},
                    exitCode))
        return exitCode;
    const QCommandLineParser& parser = call.parser;

    const QString model = parser.value(QStringLiteral("model"));
    // The model is checked before any camera group, so a bad model is reported first.
    if (!findRecorderModel(model))
        return call.usage(
            QStringLiteral("--model needs a recorder model (see 'calc models'), not '%1'").arg(model));
    QList<TableData> rows;
    for (const QString& text : parser.values(QStringLiteral("cameras"))) {
        QString error;
        const auto row = CalcArguments::parseCameraGroup(text, rows.size() + 1, error);
        if (!row)
            return call.usage(error);
        rows.append(*row);
    }

    const auto result = CalculatorPlans::recorderCount(rows.size(), rows, model);
    if (!result.ok)
        return call.refused(result.message);

    // Placements name rows by number; an unknown number gives a default-constructed row.
    QHash<int, TableData> rowByNumber;
    for (const TableData& row : result.cameras)
        rowByNumber.insert(row.rowNumber, row);
    QJsonArray recorders;
    QString text = QStringLiteral("Model: %1 (%2 channels, %3 kbps)\nRecorders needed: %4\n")
                       .arg(model)
                       .arg(result.channels)
                       .arg(result.bandwidthKbps)
                       .arg(result.recorders);
    // loads[i] describes the same recorder as packing[i].
    for (int i = 0; i < result.packing.size(); ++i) {
        const CalculatorPlans::RecorderLoad& load = result.loads[i];
        text += QStringLiteral("NVR %1: channels %2/%3, bandwidth %4/%5 kbps\n")
                    .arg(i + 1)
                    .arg(load.channelsUsed)
                    .arg(result.channels)
                    .arg(load.bandwidthUsedKbps)
                    .arg(result.bandwidthKbps);
        QJsonArray placements;
        for (const RowPlacement& placement : result.packing[i]) {
            const TableData& row = rowByNumber.value(placement.first);
            // The text is built in JSON mode too but printed only without --json.
            text += QStringLiteral("  camera row %1: %2 x (%3+%4 kbps)\n")
                        .arg(placement.first)
                        .arg(placement.second)
                        .arg(row.primaryKbps)
                        .arg(row.secondaryKbps);
            placements.append(QJsonObject{{QStringLiteral("row"), placement.first},
                                          {QStringLiteral("cameras"), placement.second},
                                          {QStringLiteral("primaryKbps"), row.primaryKbps},
                                          {QStringLiteral("secondaryKbps"), row.secondaryKbps}});
        }
        recorders.append(QJsonObject{{QStringLiteral("channelsUsed"), load.channelsUsed},
                                     {QStringLiteral("bandwidthUsedKbps"), load.bandwidthUsedKbps},
                                     {QStringLiteral("cameras"), placements}});
    }
    if (call.json) {
        return call.printJson({{QStringLiteral("model"), model},
                               {QStringLiteral("channels"), result.channels},
                               {QStringLiteral("bandwidthKbps"), result.bandwidthKbps},
                               {QStringLiteral("recorders"), result.recorders},
                               {QStringLiteral("assignment"), recorders}});
    }
    context.out << text;
    return CliOk;
}

int runModels(const QStringList& args, CliContext& context)
{
    Invocation call(context);
    int exitCode = CliOk;
    if (!call.parse(args, {}, exitCode))
        return exitCode;
    QJsonArray models;
    // Each model goes into the JSON array; the text line pads the name to 12 characters, channels
    // to 3 and bandwidth to 7.
    for (const RecorderModel& model : recorderCatalogue()) {
        models.append(QJsonObject{{QStringLiteral("model"), model.name},
                                  {QStringLiteral("channels"), model.channels},
                                  {QStringLiteral("bandwidthKbps"), model.bandwidthKbps}});
        if (!call.json)
            context.out << model.name.leftJustified(12) << QString::number(model.channels).rightJustified(3)
                        << " channels " << QString::number(model.bandwidthKbps).rightJustified(7)
                        << " kbps\n";
    }
    if (call.json)
        context.out << QJsonDocument(models).toJson(QJsonDocument::Indented);
    return CliOk;
}

// Dispatches on the first argument and passes the rest to the chosen calculator.
int runCalc(const QStringList& args, CliContext& context)
{
    if (args.isEmpty()) {
        cliStop(context, CliUsage, QStringLiteral("name a calculator"));
        context.err << calcUsage;
        return CliUsage;
    }
    const QString sub = args.first();
    const QStringList rest = args.mid(1);
    // --help after the calculator name shows the usage with exit 0, even when that name is
    // unknown.
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h") ||
        rest.contains(QStringLiteral("--help"))) {
        context.out << calcUsage;
        return CliOk;
    }
    if (sub == QLatin1String("disk"))
        return runDisk(rest, context);
    if (sub == QLatin1String("ipc"))
        return runIpc(rest, context);
    if (sub == QLatin1String("nvr"))
        return runNvr(rest, context);
    if (sub == QLatin1String("models"))
        return runModels(rest, context);
    cliStop(context, CliUsage, QStringLiteral("unknown calculator '%1'").arg(sub));
    context.err << calcUsage;
    return CliUsage;
}

// Registers "calc" during static initialisation.
const CliCommandRegistration registration{"calc", "disk, camera-capacity and recorder-count calculators",
                                          &runCalc};

} // namespace
