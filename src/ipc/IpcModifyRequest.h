#pragma once

#include "discovery/records/ZvIpcInfo.h"
#include "ipc/ModifyPlan.h"
#include "ipc/NetworkInputRules.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ZvIpcInfoEx;

// Turning checked input into what a camera is sent, and the checks that need the camera itself.
namespace IpcModifyRequest {

// The modify record for one camera: its MAC, the new settings (address given separately, so that
// consecutive addresses can differ per camera) and the login, each text trimmed and cut to its field.
ZvIpcInfo build(const QString& mac, const NetworkInputRules::Credentials& credentials,
                const NetworkInputRules::Settings& settings, const QString& ipAddress);

// One record per plan row, in plan order, each with the row's own address and name.
QVector<ZvIpcInfo> buildAll(const QList<ModifyPlan::Entry>& entries,
                            const NetworkInputRules::Credentials& credentials);

// True when the settings equal what the camera has now (name, address, port, netmask, gateway, DNS).
bool unchanged(const ZvIpcInfoEx& camera, const NetworkInputRules::Settings& settings);

// Whether something already accepts TCP connections at address:port, waiting at most timeoutMs.
bool addressAnswers(const QString& address, int port, int timeoutMs = 1000);

} // namespace IpcModifyRequest
