#pragma once

#include "discovery/records/ZvIpcInfo.h"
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

// One record per camera in the given order: the same address for all when sameAddress is set,
// otherwise consecutive addresses from the entered one. Empty, with the reason in *refusal, when the
// consecutive addresses would not fit.
QVector<ZvIpcInfo> buildAll(const QStringList& macs, const NetworkInputRules::Credentials& credentials,
                            const NetworkInputRules::Settings& settings, bool sameAddress, QString* refusal);

// The name the k-th camera (from 0, in table order) of a batch is given: its own name when the entered
// one is empty, the entered one with "{n}" replaced by k + 1 (so "Door {n}" names "Door 1", "Door 2" ...),
// else the entered one.
QString nameFor(const QString& entered, int k, const QString& currentName);
// The numbered placeholder of a name pattern.
QString numberPlaceholder();

// True when the settings equal what the camera has now (name, address, port, netmask, gateway, DNS).
bool unchanged(const ZvIpcInfoEx& camera, const NetworkInputRules::Settings& settings);

// Whether something already accepts TCP connections at address:port, waiting at most timeoutMs.
bool addressAnswers(const QString& address, int port, int timeoutMs = 1000);

} // namespace IpcModifyRequest
