#pragma once

#include "online/OnlineSettings.h"

#include <QTextStream>
#include <functional>

// Options shared by the commands of the online services.
namespace CliOnline {

struct Options
{
    OnlineSettings settings;
    bool json = false;
    QStringList rest; // arguments that are not common options
};

// Reads "--server BASE-URL", "--ca-file FILE" and "--json" on top of the settings of config.cfg.
// Returns CliOk, or CliUsage after saying what is wrong.
int parse(const char* command, const QStringList& args, Options& options, QTextStream& err);

// Runs the event loop until done() holds or timeoutMs passed, then lets the network objects that
// finished meanwhile go, so that a command ends with no connection or TLS state left behind.
bool waitFor(const std::function<bool()>& done, int timeoutMs);

// Text from the network made safe for a terminal: control characters become escapes.
QString terminalSafe(const QString& text);

} // namespace CliOnline
