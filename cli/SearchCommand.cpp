// kestrix-cli search: runs discovery on the adapters for a few seconds and lists what answered.
#include "CliCommand.h"
#include "CliDiscovery.h"
#include "base/CsvText.h"
#include "base/TerminalText.h"
#include "discovery/CaptureRoute.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/DeviceListCap.h"
#include "discovery/records/ZvMac.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// One listing row, shared by cameras and recorders.
struct FoundDevice
{
    QString type; // "IPC" or "NVR"
    QString mac;
    QString ip;
    QString mask;
    QString gateway;
    int port = 0;
    bool active = false;
    QString model;
    QString firmware;
    QString name;
    // Stays empty for recorders, since fromNvr leaves it blank.
    QString serial;
};

struct SearchOptions
{
    int seconds = 3;
    QStringList adapters;
    enum class Format
    {
        Table,
        Json,
        Csv
    } format = Format::Table;
    // Passed to setFilterMode; parseOptions lets only 0 or 1 through.
    int filterMode = 0;
    bool filteredOnly = false;
    bool untilStable = false;
    // Tells an explicit --seconds from the default, so --until-stable can take its own default of
    // 30 instead.
    bool secondsGiven = false;
};

// A search round: the searches go out again and the answers to them come in.
constexpr int kRoundMs = 1000;
// How long --until-stable may search when --seconds does not say.
constexpr int kUntilStableDefaultSeconds = 30;

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli search [--seconds S | --until-stable [--seconds S]] [--adapter NAME]...\n"
              "                          [--json | --csv] [--filtered [--filter-mode 0|1]] [--verbose]\n\n"
              "Searches for cameras and NVRs on every network adapter (or the named ones) and lists each\n"
              "device once. Without --until-stable the search runs the whole S seconds (default 3).\n"
              "  --until-stable   search in rounds of one second and stop after the first round (from\n"
              "                   the second on) that finds no new device, at the latest after S seconds\n"
              "                   (default 30)\n"
              "  --filtered       only the cameras of the filtered list: activated and, in filter mode 0\n"
              "                   (the default), on a subnet of the adapter that found them\n"
              "  --verbose        also print the discovery log\n"
              "Exit codes: 0 listed (possibly nothing), 2 wrong usage (an unknown adapter among them).\n";
}

// Returns CliOk, or CliUsage after saying what is wrong.
int parseOptions(const QStringList& args, SearchOptions& options, CliContext& context)
{
    // A second --json or --csv is refused even when it repeats the same one.
    bool formatSet = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Advances i past the value it takes; returns false when the option is last.
        const auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString text;
        bool ok = false;
        if (arg == QLatin1String("--seconds")) {
            options.secondsGiven = true;
            // The comma expression stores the number and then tests ok, so a non-number fails
            // before the range check.
            if (!value(text) || (options.seconds = text.toInt(&ok), !ok) || options.seconds < 1 ||
                options.seconds > 3600) {
                return cliStop(context, CliUsage,
                               QStringLiteral("--seconds wants a whole number from 1 to 3600"));
            }
        } else if (arg == QLatin1String("--adapter")) {
            if (!value(text) || text.isEmpty()) {
                return cliStop(context, CliUsage, QStringLiteral("--adapter wants an adapter name"));
            }
            options.adapters.append(text);
        } else if (arg == QLatin1String("--json") || arg == QLatin1String("--csv")) {
            if (formatSet) {
                return cliStop(context, CliUsage, QStringLiteral("choose one of --json and --csv"));
            }
            formatSet = true;
            options.format =
                arg == QLatin1String("--json") ? SearchOptions::Format::Json : SearchOptions::Format::Csv;
        } else if (arg == QLatin1String("--filter-mode")) {
            if (!value(text) || (text != QLatin1String("0") && text != QLatin1String("1"))) {
                return cliStop(context, CliUsage, QStringLiteral("--filter-mode wants 0 or 1"));
            }
            // The check above leaves only "0" or "1" here, so toInt cannot fail.
            options.filterMode = text.toInt();
        } else if (arg == QLatin1String("--filtered")) {
            options.filteredOnly = true;
        } else if (arg == QLatin1String("--until-stable")) {
            options.untilStable = true;
        } else {
            return cliStop(context, CliUsage, QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (options.untilStable && !options.secondsGiven)
        options.seconds = kUntilStableDefaultSeconds;
    const QStringList unknown = CliDiscovery::unknownAdapters(options.adapters);
    if (!unknown.isEmpty())
        return cliStop(context, CliUsage,
                       QStringLiteral("no such network adapter: ") + unknown.join(QStringLiteral(", ")));
    return CliOk;
}

FoundDevice fromCamera(const ZvIpcInfoEx& item)
{
    // Positional initialization: the order must match FoundDevice's fields; an active status of 1
    // counts as active.
    return FoundDevice{QStringLiteral("IPC"), item.mac(),        item.ipv4Address(),       item.subnetMask(),
                       item.gateway(),        item.httpPort(),   item.activeStatus() == 1, item.model(),
                       item.software(),       item.deviceName(), item.serialNumber()};
}

FoundDevice fromNvr(const ZvNvrCtrl& nvr)
{
    // Recorder MACs are normalized here, while camera MACs are used as the record gives them.
    return FoundDevice{QStringLiteral("NVR"),
                       ZvMac::normalized(nvr.mac()),
                       nvr.ipv4Address(),
                       nvr.subnetMask(),
                       nvr.gateway(),
                       nvr.httpPort(),
                       nvr.activeStatus() == 1,
                       nvr.model(),
                       nvr.software(),
                       nvr.deviceName(),
                       QString()};
}

void print(const QVector<FoundDevice>& devices, SearchOptions::Format format, QTextStream& out)
{
    if (format == SearchOptions::Format::Json) {
        // The same text as one indented document of the whole array, written one device at a time: a list
        // of tens of thousands of devices must not be held a second time as a JSON document.
        out << "[\n";
        for (int i = 0; i < devices.size(); ++i) {
            const FoundDevice& d = devices[i];
            const QJsonArray one{QJsonObject{{QStringLiteral("type"), d.type},
                                             {QStringLiteral("mac"), d.mac},
                                             {QStringLiteral("ip"), d.ip},
                                             {QStringLiteral("mask"), d.mask},
                                             {QStringLiteral("gateway"), d.gateway},
                                             {QStringLiteral("port"), d.port},
                                             {QStringLiteral("active"), d.active},
                                             {QStringLiteral("model"), d.model},
                                             {QStringLiteral("firmware"), d.firmware},
                                             {QStringLiteral("name"), d.name},
                                             {QStringLiteral("serial"), d.serial}}};
            // "[\n" + the indented object + "\n]\n": keep the object.
            const QByteArray text = QJsonDocument(one).toJson(QJsonDocument::Indented);
            // Cutting 2 bytes in front ("[\n") and 3 behind ("\n]\n") keeps the object with its
            // array indentation; for a 100-byte text, mid(2, 95) keeps bytes 2 to 96.
            out << (i > 0 ? ",\n" : "") << text.mid(2, text.size() - 5);
        }
        // With no devices the output is "[\n]\n".
        out << (devices.isEmpty() ? "]\n" : "\n]\n");
        return;
    }
    // Gateway and serial appear only in JSON; table and CSV have these nine columns.
    const QStringList header{QStringLiteral("TYPE"),  QStringLiteral("MAC"),      QStringLiteral("IP"),
                             QStringLiteral("MASK"),  QStringLiteral("PORT"),     QStringLiteral("ACTIVE"),
                             QStringLiteral("MODEL"), QStringLiteral("FIRMWARE"), QStringLiteral("NAME")};
    QVector<QStringList> rows;
    for (const FoundDevice& d : devices) {
        rows.append({d.type, d.mac, d.ip, d.mask, QString::number(d.port),
                     d.active ? QStringLiteral("yes") : QStringLiteral("no"), d.model, d.firmware, d.name});
    }
    if (format == SearchOptions::Format::Csv) {
        // CSV uses the lower-cased header names and quotes each field through CsvText::field.
        out << header.join(QLatin1Char(',')).toLower() << '\n';
        for (const QStringList& row : qAsConst(rows)) {
            QStringList fields;
            for (const QString& field : row)
                fields.append(CsvText::field(field));
            out << fields.join(QLatin1Char(',')) << '\n';
        }
        return;
    }
    // Device texts must not reach the terminal as control sequences.
    for (QStringList& row : rows) {
        for (QString& cell : row)
            cell = TerminalText::printable(cell);
    }
    // Each column is as wide as its header or its longest cell, whichever is wider.
    QVector<int> widths(header.size());
    for (int c = 0; c < header.size(); ++c) {
        widths[c] = header[c].size();
        for (const QStringList& row : qAsConst(rows))
            widths[c] = qMax(widths[c], row[c].size());
    }
    const auto line = [&](const QStringList& row) {
        QString text;
        for (int c = 0; c < row.size(); ++c)
            text += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        out << text << '\n';
    };
    line(header);
    for (const QStringList& row : qAsConst(rows))
        line(row);
}

// Runs the search for the given time or, until stable, round by round until a round brings nothing
// new; found() counts the devices listed so far.
void searchFor(DiscoveryService& discovery, const SearchOptions& options, const std::function<int()>& found)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 limitMs = qint64(options.seconds) * 1000;
    if (!options.untilStable) {
        // Without --until-stable the predicate never holds, so the full time always passes.
        CliDiscovery::waitUntil([] { return false; }, int(limitMs));
        return;
    }
    // -1 can never equal a count, and round 1 is never compared anyway.
    int before = -1;
    for (int round = 1; elapsed.elapsed() < limitMs; ++round) {
        // Round 1 relies on the search that start() sent; later rounds send the recorder search
        // again.
        if (round > 1)
            discovery.startNvrSearch();
        // The last round is cut to the time left, so the total never exceeds the limit.
        CliDiscovery::waitUntil([] { return false; },
                                int(qMin<qint64>(kRoundMs, limitMs - elapsed.elapsed())));
        // Answers merged in this round reach the lists' announcements only through the event loop.
        QCoreApplication::processEvents();
        const int now = found();
        // Stops on the first unchanged count from round 2 on: counts 5, 8, 8 stop after round 3.
        // Only totals are compared, not which devices answered.
        if (round > 1 && now == before)
            return;
        before = now;
    }
}

int runSearch(const QStringList& args, CliContext& context)
{
    // Help is honoured anywhere among the arguments, before any other option is checked.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printUsage(context.out);
        return CliOk;
    }
    SearchOptions options;
    // Any parse failure also prints the usage to err and exits with CliUsage.
    if (parseOptions(args, options, context) != CliOk) {
        printUsage(context.err);
        return CliUsage;
    }

    if (CaptureRoute::current() == CaptureRoute::Kind::UdpOnly)
        context.err << "kestrix-cli search: " << CaptureRoute::udpOnlyNotice() << '\n';
    DiscoveryService discovery;
    discovery.setAdapterNames(options.adapters);
    discovery.setFilterMode(options.filterMode);
    QMap<QString, ZvNvrCtrl> nvrs;
    // Caps the recorder map at the camera lists' size limit and counts the answers it turns away.
    DeviceListCap nvrCap(Clock::system(), QStringLiteral("NVR list"), discovery.lists()->maxDevices());
    QObject::connect(&discovery, &DiscoveryService::nvrFound, &discovery, [&](const ZvNvrCtrl& nvr) {
        const QString mac = ZvMac::normalized(nvr.mac());
        // A known MAC is always updated; a new one enters only when the cap admits it at the
        // current size.
        if (nvrs.contains(mac) || nvrCap.admit(nvrs.size()))
            nvrs.insert(mac, nvr);
    });
    discovery.start();
    // With no usable adapter the search still runs, and its listing will be empty.
    if (discovery.engineCount() == 0)
        context.err << "kestrix-cli search: no usable network adapter"
                    << (options.adapters.isEmpty() ? QString() : QStringLiteral(" among the named ones"))
                    << '\n';
    // Progress counts all cameras plus recorders, whatever --filtered says.
    searchFor(discovery, options, [&] { return int(discovery.lists()->allItems().size() + nvrs.size()); });
    discovery.stop();
    // Answers merged up to the end belong to the listing even if their batch was not announced yet.
    QCoreApplication::processEvents();

    QVector<FoundDevice> devices;
    const QList<ZvIpcInfoEx*> cameras =
        options.filteredOnly ? discovery.lists()->filteredItems() : discovery.lists()->allItems();
    for (const ZvIpcInfoEx* item : cameras)
        devices.append(fromCamera(*item));
    // The filtered list holds cameras only, so recorders are left out with --filtered.
    if (!options.filteredOnly) {
        for (const ZvNvrCtrl& nvr : qAsConst(nvrs))
            devices.append(fromNvr(nvr));
    }
    // Sorts by type, then MAC, so every "IPC" row comes before any "NVR" row.
    std::sort(devices.begin(), devices.end(), [](const FoundDevice& a, const FoundDevice& b) {
        return std::tie(a.type, a.mac) < std::tie(b.type, b.mac);
    });
    print(devices, options.format, context.out);
    // Drops from the camera lists and from the recorder cap are reported as one total.
    const qint64 dropped = discovery.lists()->droppedDevices() + nvrCap.dropped();
    if (dropped > 0)
        context.err << "kestrix-cli search: the device lists were full (" << discovery.lists()->maxDevices()
                    << " devices each); " << dropped << " answers from further devices were dropped\n";
    // The count line is only for the table, so JSON and CSV output stays parseable.
    if (options.format == SearchOptions::Format::Table)
        context.out << devices.size() << " device(s)\n";
    return CliOk;
}

// Registers the command under "search" when the program starts, through this static object.
const CliCommandRegistration registration{"search", "find cameras and NVRs on the network adapters",
                                          &runSearch};

} // namespace
