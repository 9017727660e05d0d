#pragma once

#include "CliCommand.h"
#include "CliDiscovery.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/batch/NvrBatchBook.h"

#include <QMap>
#include <QStringList>

class NvrControlSession;

// What the recorder commands share: the recorders found by both discovery paths and the adapters named
// on the command line.
struct Recorder
{
    ZvNvrCtrl record;
    bool byDiscovery = false;
    bool byControl = false;
};

// Only the adapters named on the command line, when any are.
class NamedAdapterTable final : public ZvspAdapterTable
{
public:
    explicit NamedAdapterTable(QStringList names) : m_names(std::move(names)) {}
    bool read(QVector<ZvspAdapterTableEntry>& entries) const override;

private:
    QStringList m_names;
};

// Both discovery paths at once: discovery's recorder search and the control protocol's own search.
// Stops early once every wanted MAC is found. By upper-case MAC.
QMap<QString, Recorder> findRecorders(NvrControlSession& session, const CliDiscovery::CommonOptions& options,
                                      const QStringList& wanted);

// Prints one line per recorder (to standard error when it failed) and the summary, or all of it as
// JSON; CliOk when every one of the expected recorders succeeded.
int reportBatch(const QList<NvrBatchLine>& lines, int expected, CliContext& context);

// "nvr modify" and "nvr status".
bool isNvrNetworkAction(const QString& action);
int runNvrNetwork(const QStringList& args, CliContext& context);
