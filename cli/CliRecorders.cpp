#include "CliRecorders.h"

#include "discovery/DiscoveryService.h"
#include "discovery/records/ZvMac.h"
#include "nvr/NvrControlSession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

bool NamedAdapterTable::read(QVector<ZvspAdapterTableEntry>& entries) const
{
    if (!ZvspAdapterTable::system().read(entries))
        return false;
    if (!m_names.isEmpty())
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ZvspAdapterTableEntry& e) {
                                         return !m_names.contains(QString::fromUtf8(e.name));
                                     }),
                      entries.end());
    return true;
}

QMap<QString, Recorder> findRecorders(NvrControlSession& session, const CliDiscovery::CommonOptions& options,
                                      const QStringList& wanted)
{
    QMap<QString, Recorder> found;
    DiscoveryService discovery;
    discovery.setAdapterNames(options.adapters);
    QObject::connect(&discovery, &DiscoveryService::nvrFound, &discovery, [&](const ZvNvrCtrl& nvr) {
        Recorder& recorder = found[ZvMac::normalized(nvr.mac())];
        recorder.record = nvr;
        recorder.record.setMac(ZvMac::normalized(nvr.mac()));
        recorder.byDiscovery = true;
    });
    QObject::connect(&session, &NvrControlSession::recorderFound, &discovery, [&](const ZvNvrCtrl& nvr) {
        Recorder& recorder = found[nvr.mac()];
        if (!recorder.byDiscovery)
            recorder.record = nvr;
        recorder.byControl = true;
    });
    discovery.start();
    if (session.isStarted())
        session.search();
    CliDiscovery::waitUntil(
        [&] {
            return !wanted.isEmpty() && std::all_of(wanted.cbegin(), wanted.cend(),
                                                    [&](const QString& mac) { return found.contains(mac); });
        },
        options.waitMs);
    discovery.stop();
    QCoreApplication::processEvents();
    QObject::disconnect(&session, &NvrControlSession::recorderFound, &discovery, nullptr);
    return found;
}

int reportBatch(const QList<NvrBatchLine>& lines, int expected, CliContext& context)
{
    QJsonArray results;
    int failed = 0;
    for (const NvrBatchLine& line : lines) {
        failed += line.failure ? 1 : 0;
        results.append(QJsonObject{{QStringLiteral("mac"), line.mac},
                                   {QStringLiteral("result"), line.result},
                                   {QStringLiteral("ok"), !line.failure},
                                   {QStringLiteral("message"), line.text}});
        if (!context.json)
            (line.failure ? context.err : context.out) << line.text << '\n';
    }
    const int code = failed == 0 && lines.size() == expected ? CliOk : CliFailed;
    const QString summary = lines.isEmpty() ? QString() : lines.constLast().summaryText;
    if (context.json)
        context.out << QJsonDocument(QJsonObject{{QStringLiteral("ok"), code == CliOk},
                                                 {QStringLiteral("exitCode"), code},
                                                 {QStringLiteral("summary"), summary},
                                                 {QStringLiteral("results"), results}})
                           .toJson(QJsonDocument::Indented);
    else
        context.out << summary << '\n';
    return code;
}
