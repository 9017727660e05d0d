/*
 * Registers two discovery types for queued signals, once automatically when the QCoreApplication
 * is built.
 */
#include "discovery/DiscoveryMetaTypes.h"

#include "discovery/ZvIpcInfoEx.h"
#include "discovery/ZvNvrCtrl.h"

#include <QCoreApplication>

void registerDiscoveryMetaTypes()
{
    qRegisterMetaType<ZvNvrCtrl>("ZvNvrCtrl");
    qRegisterMetaType<ZvIpcInfoEx*>("ZvIpcInfoEx*");
}

Q_COREAPP_STARTUP_FUNCTION(registerDiscoveryMetaTypes)
