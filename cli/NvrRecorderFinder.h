#pragma once

#include "discovery/records/ZvNvrCtrl.h"

#include <QMap>
#include <QStringList>

class NvrControlSession;

// A recorder as the recorder commands found it, and by which path.
struct Recorder
{
    ZvNvrCtrl record;
    bool byDiscovery = false;
    bool byControl = false;
};

// Both discovery paths at once: discovery's recorder search and, with a started session, the control
// protocol's own search. Stops early once every wanted MAC (upper-case colon form) is found; by MAC.
QMap<QString, Recorder> findRecorders(NvrControlSession* session, const QStringList& adapters,
                                      const QStringList& wanted, int waitMs);
