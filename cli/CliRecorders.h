#pragma once

#include "CliCommand.h"
#include "CliDiscovery.h"
#include "discovery/capture/ZvspAdapters.h"
#include "nvr/batch/NvrBatchBook.h"

#include <QStringList>

// What the recorder commands share beside the recorder finder.

// Only the adapters named on the command line, when any are.
class NamedAdapterTable final : public ZvspAdapterTable
{
public:
    explicit NamedAdapterTable(QStringList names) : m_names(std::move(names)) {}
    bool read(QVector<ZvspAdapterTableEntry>& entries) const override;

private:
    QStringList m_names;
};

// Prints one line per recorder (to standard error when it failed) and the summary, or all of it as
// JSON; CliOk when every one of the expected recorders succeeded.
int reportBatch(const QList<NvrBatchLine>& lines, int expected, CliContext& context);

// "nvr modify" and "nvr status".
bool isNvrNetworkAction(const QString& action);
int runNvrNetwork(const QStringList& args, CliContext& context);
