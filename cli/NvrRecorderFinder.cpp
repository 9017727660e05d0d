/*
 * Finds recorders through two paths at once: discovery's recorder search and, when a session is
 * given, the control protocol's search, merging both into one map keyed by MAC. The event loop
 * runs until every wanted MAC is present or waitMs passes. Discovery is then stopped and the
 * session connection removed before the map is returned.
 */
#include "NvrRecorderFinder.h"

#include "CliDiscovery.h"
#include "discovery/DiscoveryService.h"
#include "discovery/records/ZvMac.h"
#include "nvr/NvrControlSession.h"

#include <QCoreApplication>

QMap<QString, Recorder> findRecorders(NvrControlSession* session, const QStringList& adapters,
                                      const QStringList& wanted, int waitMs)
{
    QMap<QString, Recorder> found;
    DiscoveryService discovery;
    discovery.setAdapterNames(adapters);
    QObject::connect(&discovery, &DiscoveryService::nvrFound, &discovery, [&](const ZvNvrCtrl& nvr) {
        // The discovery record always replaces what is stored, with its MAC rewritten to the
        // normalized form.
        Recorder& recorder = found[ZvMac::normalized(nvr.mac())];
        recorder.record = nvr;
        recorder.record.setMac(ZvMac::normalized(nvr.mac()));
        recorder.byDiscovery = true;
    });
    if (session)
        QObject::connect(session, &NvrControlSession::recorderFound, &discovery, [&](const ZvNvrCtrl& nvr) {
            // A control answer only fills the record when discovery has not, so discovery's record
            // wins in either order of arrival.
            Recorder& recorder = found[nvr.mac()];
            if (!recorder.byDiscovery)
                recorder.record = nvr;
            recorder.byControl = true;
        });
    discovery.start();
    if (session && session->isStarted())
        session->search();
    CliDiscovery::waitUntil(
        [&] {
            // An empty wanted list never satisfies this, so the search then runs the whole waitMs.
            return !wanted.isEmpty() && std::all_of(wanted.cbegin(), wanted.cend(),
                                                    [&](const QString& mac) { return found.contains(mac); });
        },
        waitMs);
    discovery.stop();
    // Lets answers already queued before the stop reach the handlers and the map.
    QCoreApplication::processEvents();
    if (session)
        QObject::disconnect(session, &NvrControlSession::recorderFound, &discovery, nullptr);
    return found;
}
