// kestrix-cli logs, config and download: pull a camera's log, configuration or a named file. The log
// can be listed with filters (as text, CSV or JSON) or saved as the camera's database file.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "CliSecretInput.h"
#include "base/CsvText.h"
#include "discovery/records/ZvMac.h"
#include "ipc/CameraFileFetch.h"
#include "ipc/CameraLogDatabase.h"
#include "ipc/CameraLogFiles.h"
#include "ipc/CameraLogTypes.h"
#include "sdk/ZvIpcSdk.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <limits>

namespace {

// Backs three sub-commands that share one run path. The arguments are parsed into Options, the
// camera is found by its MAC, and a password read from standard input logs in through
// CameraFileFetch. One file is then saved, either to the user's path or, for a plain log listing,
// to a temporary database that is read back with filters. Usage and filter checks finish before
// any password prompt or network work, and every failure ends through cliStop. kHelpShown is a
// private return value of parseArguments, kept apart from the CliExit codes so run can turn it
// into success.
constexpr int kHelpShown = -1;

// Selects the running sub-command; it decides which options parseArguments accepts, which usage
// text is printed and which CameraFileFetch kind is saved.
enum class Kind
{
    Logs,
    Config,
    Download
};

// Filled by parseArguments; from, to and type stay as text until parseFilter or the download check
// reads them.
struct Options
{
    Kind kind = Kind::Logs;
    QString mac;
    QString user = QStringLiteral("admin");
    // Empty means the log is listed; config and download refuse to run without it.
    QString save;
    bool csv = false;
    QString from;
    QString to;
    QString type;
    // Set only for download, from the --type text; it stays -1 for logs and config and is still
    // passed to CameraFileFetch::save.
    int fileType = -1;
    QString remotePath;
    CliDiscovery::CommonOptions common;
};

// Writes the usage text for the kind, then the shared discovery and exit-code lines; help goes to
// standard output, usage errors to standard error.
void printUsage(Kind kind, QTextStream& stream)
{
    switch (kind) {
    case Kind::Logs:
        stream << "Usage: kestrix-cli logs --mac MAC [--from ISO-8601] [--to ISO-8601] [--type MAIN[:SUB]]\n"
                  "                        [--json | --csv] [--user U] [--adapter NAME] [--wait SECONDS]\n"
                  "       kestrix-cli logs --mac MAC --save FILE.db [--json] [--user U] ...\n\n"
                  "Downloads the camera's log and prints its rows, newest first: those from --from on and\n"
                  "before --to, of main type MAIN (1 Event, 2 Operation, 3 Information, 4 Exception) and\n"
                  "sub-type code SUB. Times without a zone are local. With --save the log database is\n"
                  "saved as it came instead.\n";
        break;
    case Kind::Config:
        stream << "Usage: kestrix-cli config --mac MAC --save FILE [--json] [--user U] [--adapter NAME]\n"
                  "                          [--wait SECONDS]\n\n"
                  "Saves the camera's configuration file.\n";
        break;
    case Kind::Download:
        stream << "Usage: kestrix-cli download --mac MAC --type N --path REMOTE --save FILE [--json] [--user "
                  "U]\n"
                  "                            [--adapter NAME] [--wait SECONDS]\n\n"
                  "Saves the file at REMOTE on the camera; N is the file type (0 SD files, 1 other files).\n";
        break;
    }
    stream << "The camera is found on the network by its MAC (for --wait seconds, default 5); the login\n"
              "password is read from standard input.\n"
              "Exit codes: 0 done, 1 failed, 2 wrong usage.\n";
}

int parseArguments(const QStringList& args, Options& options, CliContext& context)
{
    // Every usage error prints the help text to standard error and ends with exit code 2.
    const auto usage = [&](const QString& message) {
        printUsage(options.kind, context.err);
        return cliStop(context, CliUsage, message);
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // --help anywhere stops parsing at once, even after options that later checks would
        // refuse.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(options.kind, context.out);
            return kHelpShown;
        }
        // Common options are tried first, so --json, --https, --adapter and --wait work for all
        // three kinds; takeCommonOption moves i past any value it consumed.
        const int common = CliDiscovery::takeCommonOption(args, i, options.common);
        if (common < 0)
            return usage(arg + QStringLiteral(" needs a valid value"));
        if (common > 0)
            continue;
        // --csv takes no value; for config and download it falls through to the unknown-option
        // error.
        if (arg == QLatin1String("--csv") && options.kind == Kind::Logs) {
            options.csv = true;
            continue;
        }
        QString* value = nullptr;
        if (arg == QLatin1String("--mac"))
            value = &options.mac;
        else if (arg == QLatin1String("--user"))
            value = &options.user;
        else if (arg == QLatin1String("--save"))
            value = &options.save;
        else if (options.kind == Kind::Logs && arg == QLatin1String("--from"))
            value = &options.from;
        else if (options.kind == Kind::Logs && arg == QLatin1String("--to"))
            value = &options.to;
        else if (options.kind != Kind::Config && arg == QLatin1String("--type"))
            value = &options.type;
        else if (options.kind == Kind::Download && arg == QLatin1String("--path"))
            value = &options.remotePath;
        // Options that do not apply to this kind, such as --from for config, end here as unknown.
        if (!value)
            return usage(QStringLiteral("unknown option ") + arg);
        // A trailing option without a value is refused instead of reading past the end of the
        // list.
        if (i + 1 >= args.size())
            return usage(arg + QStringLiteral(" needs a value"));
        *value = args.at(++i);
    }
    // These checks run only after all options are read, so the order of options on the command
    // line does not matter.
    quint8 mac[ZvMac::kSize];
    if (!ZvMac::fromColonText(options.mac, mac))
        return usage(options.mac.isEmpty() ? QStringLiteral("give --mac")
                                           : QStringLiteral("'%1' is not a MAC address").arg(options.mac));
    // The MAC is rewritten with ZvMac::toDisplay so the lookup and every report use one spelling.
    options.mac = ZvMac::toDisplay(mac);
    if (options.kind != Kind::Logs && options.save.isEmpty())
        return usage(QStringLiteral("give --save FILE"));
    if (options.kind == Kind::Logs && options.csv && options.common.json)
        return usage(QStringLiteral("give --json or --csv, not both"));
    // --save writes the database as it came, so a filter or format choice would have no effect and
    // is refused.
    if (options.kind == Kind::Logs && !options.save.isEmpty() &&
        (options.csv || !options.from.isEmpty() || !options.to.isEmpty() || !options.type.isEmpty()))
        return usage(QStringLiteral("--save keeps the whole log; it takes no filter or --csv"));
    if (options.kind == Kind::Download) {
        bool ok = false;
        // Without --type the text is empty, toInt fails and the download is refused; --type 1
        // gives fileType 1.
        options.fileType = options.type.toInt(&ok);
        if (!ok || options.fileType < 0)
            return usage(QStringLiteral("give --type N, a file type of 0 or more"));
        if (options.remotePath.isEmpty())
            return usage(QStringLiteral("give --path REMOTE"));
    }
    return CliOk;
}

// Qt's ISO parser reads a time without a zone as local. The result must fit a non-negative qint32,
// so a time before the epoch or past the 32-bit limit returns false.
bool parseTime(const QString& text, qint32& seconds)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return false;
    const qint64 value = time.toSecsSinceEpoch();
    if (value < 0 || value > std::numeric_limits<qint32>::max())
        return false;
    seconds = qint32(value);
    return true;
}

// The filter of --from, --to and --type; an error text when one is wrong.
QString parseFilter(const Options& options, CameraLogQuery& filter)
{
    // Without --from or --to the filter spans 0 to the largest qint32, the whole range parseTime
    // accepts.
    filter.startTime = 0;
    filter.endTime = std::numeric_limits<qint32>::max();
    if (!options.from.isEmpty() && !parseTime(options.from, filter.startTime))
        return QStringLiteral("'%1' is no ISO-8601 time from 1970 to 2038").arg(options.from);
    if (!options.to.isEmpty() && !parseTime(options.to, filter.endTime))
        return QStringLiteral("'%1' is no ISO-8601 time from 1970 to 2038").arg(options.to);
    // The usage text treats --to as exclusive, so equal bounds would select nothing and are
    // refused as well.
    if (filter.endTime <= filter.startTime)
        return QStringLiteral("--to must be later than --from");
    if (options.type.isEmpty())
        return {};
    bool mainOk = false;
    bool subOk = true;
    // For --type 3:x, section 0 gives main 3 and section 1 gives "x", which fails toInt and clears
    // subOk; without a colon sub becomes kCameraLogAllSubTypes.
    const int main = options.type.section(QLatin1Char(':'), 0, 0).toInt(&mainOk);
    const bool hasSub = options.type.contains(QLatin1Char(':'));
    const int sub = hasSub ? options.type.section(QLatin1Char(':'), 1).toInt(&subOk) : kCameraLogAllSubTypes;
    // A given sub-type must lie in the block CameraLogTypes gives for main, from subTypeBase up to
    // subTypeBase plus subTypeCount, exclusive.
    const int base = CameraLogTypes::subTypeBase(main);
    const bool knownSub =
        sub == kCameraLogAllSubTypes || (sub >= base && sub < base + CameraLogTypes::subTypeCount(main));
    // Main 0 passes only on its own, with no sub-type.
    if (!mainOk || !subOk || main < 0 || main >= CameraLogTypes::kMainTypeCount || !knownSub ||
        (main == 0 && hasSub))
        return QStringLiteral("'%1' is no MAIN[:SUB] type (main 1-4 and one of its sub-type codes)")
            .arg(options.type);
    filter.mainType = main;
    filter.subType = sub;
    return {};
}

// The camera's message after a failed login, by what was asked.
QString loginFailure(Kind kind, bool listing, int lastError)
{
    // Unreachable and no-permission errors read the same for every kind; only the credentials
    // message depends on what was asked.
    if (lastError == kZvErrorUnreachable)
        return QStringLiteral("Can not access to the device.");
    if (lastError == kZvErrorNoPermission)
        return QStringLiteral("Fail to login, no permission.");
    if (kind == Kind::Config)
        return QStringLiteral("Fail to export configuration file, username or password is incorrect.");
    if (kind == Kind::Download)
        return QStringLiteral("Fail to custom download, username or password is incorrect.");
    return listing ? QStringLiteral("Fail to show log, username or password is incorrect.")
                   : QStringLiteral("Fail to download log file, username or password is incorrect.");
}

// time keeps the raw epoch seconds, and timeUtc gives the same instant as ISO text in UTC,
// whatever the local zone.
QJsonObject rowObject(const CameraLogRow& row)
{
    return {
        {QStringLiteral("time"), row.time},
        {QStringLiteral("timeUtc"), QDateTime::fromSecsSinceEpoch(row.time, Qt::UTC).toString(Qt::ISODate)},
        {QStringLiteral("mainType"), row.mainType},
        {QStringLiteral("subType"), row.subType},
        {QStringLiteral("param"), row.param},
        {QStringLiteral("user"), row.user},
        {QStringLiteral("ip"), row.ip},
        {QStringLiteral("detail"), row.detail}};
}

// Reads the database run just downloaded and prints the rows that match the filter in one of three
// formats; the database's error text goes into cliStop's problems.
int listRows(const QString& databasePath, const CameraLogQuery& filter, const Options& options,
             CliContext& context)
{
    CameraLogDatabase database;
    if (!database.open(databasePath))
        return cliStop(context, CliFailed, QStringLiteral("Fail to refresh log."), {database.error()});
    QJsonArray rows;
    qint64 count = 0;
    // The CSV header is written before reading, so a read that fails after it still leaves the
    // header on standard output.
    if (options.csv)
        context.out << CsvText::line(CameraLogFiles::csvHeader());
    // The callback returns true for every row. JSON rows are only collected here and printed
    // together after a successful read, so a failed read prints no partial document.
    const bool read = database.forEach(filter, [&](const CameraLogRow& row) {
        ++count;
        if (options.common.json)
            rows.append(rowObject(row));
        else if (options.csv)
            context.out << CsvText::line(CameraLogFiles::csvFields(row));
        else
            context.out << CameraLogFiles::csvFields(row).join(QStringLiteral("  ")) << '\n';
        return true;
    });
    if (!read)
        return cliStop(context, CliFailed, QStringLiteral("Fail to refresh log."), {database.error()});
    if (options.common.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("mac"), options.mac},
                                                 {QStringLiteral("count"), count},
                                                 {QStringLiteral("rows"), rows}})
                           .toJson(QJsonDocument::Indented);
    return CliOk;
}

// Runs parse, filter, password, discovery, login, save and report in that order; a refused
// password ends the command before any discovery traffic.
int run(Kind kind, const QStringList& args, CliContext& context)
{
    Options options;
    options.kind = kind;
    const int parsed = parseArguments(args, options, context);
    // kHelpShown becomes exit code 0; any other non-zero value is already a usage exit reported by
    // cliStop.
    if (parsed != CliOk)
        return parsed == kHelpShown ? CliOk : parsed;
    CameraLogQuery filter;
    const QString filterError = kind == Kind::Logs ? parseFilter(options, filter) : QString();
    if (!filterError.isEmpty())
        return cliStop(context, CliUsage, filterError);
    // An empty optional means the input was refused, and the kNulRefused text is reported.
    const std::optional<QByteArray> password = CliSecretInput::readLine(context.err, "Password: ");
    if (!password)
        return cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));

    QString address;
    int port = 80;
    if (!CliDiscovery::findCamera(options.mac, options.common, address, port))
        return cliStop(context, CliFailed, options.mac + QStringLiteral(" not found on the network"));

    // Only logs without --save lists rows. It downloads into a scratch directory that is removed
    // when scratch leaves scope at the end of run, after listRows has read it.
    const bool listing = kind == Kind::Logs && options.save.isEmpty();
    QTemporaryDir scratch;
    const QString target = listing ? scratch.filePath(QStringLiteral("log.db")) : options.save;
    if (listing && !scratch.isValid())
        return cliStop(context, CliFailed, QStringLiteral("Fail to refresh log."), {scratch.errorString()});
    int lastError = 0;
    // Stays -1 when login fails; the save result is only examined after a successful login.
    int result = -1;
    CameraFileFetch files;
    // A negative handle means login failed, and lastError then holds the code loginFailure picks
    // its message by.
    const int handle =
        files.login({options.mac, address, port}, options.user, QString::fromUtf8(*password), &lastError);
    if (handle >= 0) {
        // fileType and remotePath hold user values only for download; the other kinds pass -1 and
        // an empty path.
        const CameraFileFetch::Kind fileKind = kind == Kind::Logs     ? CameraFileFetch::Kind::Log
                                               : kind == Kind::Config ? CameraFileFetch::Kind::Configuration
                                                                      : CameraFileFetch::Kind::Custom;
        result = files.save(fileKind, target, options.fileType, options.remotePath);
    }
    // Called whether or not login worked, before any outcome is reported.
    Zv_Sdk_Destroy();
    // Adds the MAC and the found address to the JSON failure reports below.
    const QJsonObject where{{QStringLiteral("mac"), options.mac}, {QStringLiteral("address"), address}};
    if (handle < 0)
        return cliStop(context, CliFailed, loginFailure(kind, listing, lastError), {}, where);
    if (result != 0) {
        const QString message = listing                ? QStringLiteral("Fail to refresh log.")
                                : kind == Kind::Logs   ? QStringLiteral("Fail to download log file!")
                                : kind == Kind::Config ? QStringLiteral("Fail to export configuration file!")
                                                       : QStringLiteral("Fail to custom download!");
        return cliStop(context, CliFailed, message, {}, where);
    }
    if (listing)
        return listRows(target, filter, options, context);
    // Reported as an absolute path so a relative --save is plain to read; bytes is the saved
    // file's size on disk.
    const QString saved = QFileInfo(target).absoluteFilePath();
    if (options.common.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("mac"), options.mac},
                                                 {QStringLiteral("address"), address},
                                                 {QStringLiteral("saved"), saved},
                                                 {QStringLiteral("bytes"), QFileInfo(target).size()}})
                           .toJson(QJsonDocument::Indented);
    else
        context.out << "saved " << saved << '\n';
    return CliOk;
}

// Each registration object is built during static initialisation and appends its command to the
// shared registry; the three differ only in the Kind passed to run.
const CliCommandRegistration logsReg{
    "logs", "list a camera's log with filters, or save its log database",
    [](const QStringList& args, CliContext& context) { return run(Kind::Logs, args, context); }};
const CliCommandRegistration configReg{
    "config", "save a camera's configuration file",
    [](const QStringList& args, CliContext& context) { return run(Kind::Config, args, context); }};
const CliCommandRegistration downloadReg{
    "download", "save a file from a camera by type and path",
    [](const QStringList& args, CliContext& context) { return run(Kind::Download, args, context); }};

} // namespace
