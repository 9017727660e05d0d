/*
 * Turns the event-driven DiscoveryService into blocking calls for commands. findCameras starts
 * discovery and spins a local event loop through waitUntil until the wanted MACs are listed or
 * time runs out. findCamera wraps that for one camera and reads its address and HTTP port.
 * takeCommonOption parses the options these calls share, and unknownAdapters checks adapter names
 * against the system table.
 */
#include "CliDiscovery.h"

#include "discovery/DiscoveryService.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/lists/IpcDeviceLists.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace CliDiscovery {

// done() is polled every 50 ms, so the loop can run up to one tick past timeoutMs; checking before
// exec skips the loop when the condition already holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() >= timeoutMs)
            loop.quit();
    });
    tick.start();
    if (!done())
        loop.exec();
    return done();
}

void findCameras(DiscoveryService& service, const QStringList& adapters, const QStringList& wanted,
                 int timeoutMs)
{
    if (!adapters.isEmpty())
        service.setAdapterNames(adapters);
    service.start();
    waitUntil(
        [&] {
            // With no MAC wanted the predicate never holds, so discovery runs for the full
            // timeout.
            if (wanted.isEmpty())
                return false;
            for (const QString& mac : wanted) {
                if (!service.lists()->find(mac))
                    return false;
            }
            return true;
        },
        timeoutMs);
}

bool findCamera(const QString& mac, const CommonOptions& options, QString& address, int& port)
{
    DiscoveryService service;
    findCameras(service, options.adapters, {mac}, options.waitMs);
    // Discovery is stopped before the lookup; the lookup then reads the service's lists for the
    // camera.
    service.stop();
    const ZvIpcInfoEx* camera = service.lists()->find(mac);
    if (!camera)
        return false;
    address = camera->ipv4Address();
    port = camera->httpPort();
    return true;
}

QStringList unknownAdapters(const QStringList& names)
{
    QVector<ZvspAdapterTableEntry> entries;
    ZvspAdapterTable::system().read(entries);
    QStringList unknown;
    for (const QString& name : names) {
        const bool known =
            std::any_of(entries.cbegin(), entries.cend(), [&](const ZvspAdapterTableEntry& entry) {
                // Names are compared exactly, after decoding the table's local 8-bit text.
                return QString::fromLocal8Bit(entry.name) == name;
            });
        if (!known)
            unknown.append(name);
    }
    return unknown;
}

int takeCommonOption(const QStringList& args, int& i, CommonOptions& options)
{
    const QString& arg = args.at(i);
    if (arg == QLatin1String("--json")) {
        options.json = true;
        return 1;
    }
    if (arg == QLatin1String("--https")) {
        options.https = true;
        return 1;
    }
    const bool hasValue = i + 1 < args.size();
    if (arg == QLatin1String("--adapter")) {
        if (!hasValue)
            return -1;
        // --adapter may be given more than once; each use appends one name.
        options.adapters.append(args.at(++i));
        return 1;
    }
    if (arg == QLatin1String("--wait")) {
        bool ok = false;
        // --wait 2.5 gives 2500 ms; a missing or non-numeric value leaves ok false and is refused,
        // as is anything outside 0 to 600 seconds.
        const double seconds = hasValue ? args.at(++i).toDouble(&ok) : 0.0;
        if (!ok || seconds < 0 || seconds > 600)
            return -1;
        options.waitMs = int(seconds * 1000);
        return 1;
    }
    return 0;
}

} // namespace CliDiscovery
