// kestrix-cli search: runs discovery on the adapters for a few seconds and lists what answered.
#include "CliCommand.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/DeviceListCap.h"
#include "discovery/records/ZvMac.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimer>
#include <algorithm>
#include <tuple>

namespace {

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
    int filterMode = 0;
    bool filteredOnly = false;
    bool verbose = false;
};

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli search [--seconds S] [--adapter NAME]... [--json | --csv]\n"
              "                          [--filtered [--filter-mode 0|1]] [--verbose]\n\n"
              "Searches for cameras and NVRs on every network adapter (or the named ones) for S seconds\n"
              "(default 3) and lists each device once.\n"
              "  --filtered       only the cameras of the filtered list: activated and, in filter mode 0\n"
              "                   (the default), on a subnet of the adapter that found them\n"
              "  --verbose        also print the discovery log\n";
}

// Returns CliOk, or CliUsage after saying what is wrong.
int parseOptions(const QStringList& args, SearchOptions& options, QTextStream& err)
{
    bool formatSet = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString text;
        bool ok = false;
        if (arg == QLatin1String("--seconds")) {
            if (!value(text) || (options.seconds = text.toInt(&ok), !ok) || options.seconds < 1 ||
                options.seconds > 3600) {
                err << "kestrix-cli search: --seconds wants a whole number from 1 to 3600\n";
                return CliUsage;
            }
        } else if (arg == QLatin1String("--adapter")) {
            if (!value(text) || text.isEmpty()) {
                err << "kestrix-cli search: --adapter wants an adapter name\n";
                return CliUsage;
            }
            options.adapters.append(text);
        } else if (arg == QLatin1String("--json") || arg == QLatin1String("--csv")) {
            if (formatSet) {
                err << "kestrix-cli search: choose one of --json and --csv\n";
                return CliUsage;
            }
            formatSet = true;
            options.format =
                arg == QLatin1String("--json") ? SearchOptions::Format::Json : SearchOptions::Format::Csv;
        } else if (arg == QLatin1String("--filter-mode")) {
            if (!value(text) || (text != QLatin1String("0") && text != QLatin1String("1"))) {
                err << "kestrix-cli search: --filter-mode wants 0 or 1\n";
                return CliUsage;
            }
            options.filterMode = text.toInt();
        } else if (arg == QLatin1String("--filtered")) {
            options.filteredOnly = true;
        } else if (arg == QLatin1String("--verbose")) {
            options.verbose = true;
        } else {
            err << "kestrix-cli search: unknown option '" << arg << "'\n";
            return CliUsage;
        }
    }
    return CliOk;
}

FoundDevice fromCamera(const ZvIpcInfoEx& item)
{
    return FoundDevice{QStringLiteral("IPC"), item.mac(),        item.ipv4Address(),       item.subnetMask(),
                       item.gateway(),        item.httpPort(),   item.activeStatus() == 1, item.model(),
                       item.software(),       item.deviceName(), item.serialNumber()};
}

FoundDevice fromNvr(const ZvNvrCtrl& nvr)
{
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

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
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
            out << (i > 0 ? ",\n" : "") << text.mid(2, text.size() - 5);
        }
        out << (devices.isEmpty() ? "]\n" : "\n]\n");
        return;
    }
    const QStringList header{QStringLiteral("TYPE"),  QStringLiteral("MAC"),      QStringLiteral("IP"),
                             QStringLiteral("MASK"),  QStringLiteral("PORT"),     QStringLiteral("ACTIVE"),
                             QStringLiteral("MODEL"), QStringLiteral("FIRMWARE"), QStringLiteral("NAME")};
    QVector<QStringList> rows;
    for (const FoundDevice& d : devices) {
        rows.append({d.type, d.mac, d.ip, d.mask, QString::number(d.port),
                     d.active ? QStringLiteral("yes") : QStringLiteral("no"), d.model, d.firmware, d.name});
    }
    if (format == SearchOptions::Format::Csv) {
        out << header.join(QLatin1Char(',')).toLower() << '\n';
        for (const QStringList& row : qAsConst(rows)) {
            QStringList fields;
            for (const QString& field : row)
                fields.append(csvField(field));
            out << fields.join(QLatin1Char(',')) << '\n';
        }
        return;
    }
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

QtMessageHandler g_previousHandler = nullptr;

void quietDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_previousHandler(type, context, message);
}

int runSearch(const QStringList& args, CliContext& context)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printUsage(context.out);
        return CliOk;
    }
    SearchOptions options;
    if (parseOptions(args, options, context.err) != CliOk) {
        printUsage(context.err);
        return CliUsage;
    }
    // The discovery log is for developers; a listing on stdout should not drown in it.
    if (!options.verbose)
        g_previousHandler = qInstallMessageHandler(quietDebug);

    DiscoveryService discovery;
    discovery.setAdapterNames(options.adapters);
    discovery.setFilterMode(options.filterMode);
    QMap<QString, ZvNvrCtrl> nvrs;
    DeviceListCap nvrCap(Clock::system(), QStringLiteral("NVR list"), discovery.lists()->maxDevices());
    QObject::connect(&discovery, &DiscoveryService::nvrFound, &discovery, [&](const ZvNvrCtrl& nvr) {
        const QString mac = ZvMac::normalized(nvr.mac());
        if (nvrs.contains(mac) || nvrCap.admit(nvrs.size()))
            nvrs.insert(mac, nvr);
    });
    discovery.start();
    if (discovery.engineCount() == 0)
        context.err << "kestrix-cli search: no usable network adapter"
                    << (options.adapters.isEmpty() ? QString() : QStringLiteral(" among the named ones"))
                    << '\n';
    QEventLoop loop;
    QTimer::singleShot(options.seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    discovery.stop();
    // Answers merged up to the end belong to the listing even if their batch was not announced yet.
    QCoreApplication::processEvents();

    QVector<FoundDevice> devices;
    const QList<ZvIpcInfoEx*> cameras =
        options.filteredOnly ? discovery.lists()->filteredItems() : discovery.lists()->allItems();
    for (const ZvIpcInfoEx* item : cameras)
        devices.append(fromCamera(*item));
    if (!options.filteredOnly) {
        for (const ZvNvrCtrl& nvr : qAsConst(nvrs))
            devices.append(fromNvr(nvr));
    }
    std::sort(devices.begin(), devices.end(), [](const FoundDevice& a, const FoundDevice& b) {
        return std::tie(a.type, a.mac) < std::tie(b.type, b.mac);
    });
    print(devices, options.format, context.out);
    const qint64 dropped = discovery.lists()->droppedDevices() + nvrCap.dropped();
    if (dropped > 0)
        context.err << "kestrix-cli search: the device lists were full (" << discovery.lists()->maxDevices()
                    << " devices each); " << dropped << " answers from further devices were dropped\n";
    if (options.format == SearchOptions::Format::Table)
        context.out << devices.size() << " device(s)\n";
    if (g_previousHandler)
        qInstallMessageHandler(g_previousHandler);
    return CliOk;
}

const CliCommandRegistration registration{"search", "find cameras and NVRs on the network adapters",
                                          &runSearch};

} // namespace
