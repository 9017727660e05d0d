#pragma once

#include <QStringList>
#include <functional>

class DiscoveryService;

// Waiting for the network from a command: the device operations need the cameras found first and
// their answers afterwards, both of which arrive through the event loop.
namespace CliDiscovery {

// Runs the event loop until done() holds or timeoutMs passed; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// Starts discovery (limited to adapters when given) and waits until every MAC of wanted is listed,
// or timeoutMs passed. With wanted empty it waits the whole time, to list whatever answers.
void findCameras(DiscoveryService& service, const QStringList& adapters, const QStringList& wanted,
                 int timeoutMs);

struct CommonOptions;
// Finds the camera of one MAC (upper-case colon form) on the network: its address and HTTP port;
// false when it did not answer in time.
bool findCamera(const QString& mac, const CommonOptions& options, QString& address, int& port);

// The names among names that are no adapter discovery could use; naming one is wrong usage. Reads
// the system's adapter table only, nothing is sent.
QStringList unknownAdapters(const QStringList& names);

// Reads "--adapter NAME" and "--wait SECONDS" style options shared by the device commands; returns
// false when an option lacks its value.
struct CommonOptions
{
    QStringList adapters;
    int waitMs = 5000;
    bool json = false;
    bool https = false; // --https: the cameras' HTTPS interface instead of the camera library
};
// Consumes the option at args[i] (and its value) when it is one of the common ones. Returns 1 when
// consumed, 0 when not a common option, -1 when its value is missing or invalid.
int takeCommonOption(const QStringList& args, int& i, CommonOptions& options);

} // namespace CliDiscovery
