/*
 * Registers the types carried by queued signals, both through an explicit call and through the Qt
 * core application startup hook.
 */
#include "discovery/records/DiscoveryMetaTypes.h"

#include "discovery/records/ZvIpcInfoEx.h"
#include "discovery/records/ZvNvrCtrl.h"

#include <QCoreApplication>

void registerDiscoveryMetaTypes()
{
    qRegisterMetaType<ZvNvrCtrl>("ZvNvrCtrl");
    qRegisterMetaType<ZvIpcInfoEx*>("ZvIpcInfoEx*");
    qRegisterMetaType<QList<ZvIpcInfoEx*>>("QList<ZvIpcInfoEx*>");
}

Q_COREAPP_STARTUP_FUNCTION(registerDiscoveryMetaTypes)
