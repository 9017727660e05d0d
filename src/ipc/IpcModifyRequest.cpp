/*
 * Turns checked dialog input into modify records, one per camera, and offers the checks around a
 * modify: a batch name pattern, a comparison with the camera's current settings, and a TCP probe
 * of an address. buildAll() calls build() for each MAC, with either one shared address or the
 * consecutive addresses from NetworkInputRules.
 */
#include "ipc/IpcModifyRequest.h"

#include "discovery/records/ZvIpcInfoEx.h"
#include "discovery/records/ZvMac.h"

#include <QTcpSocket>

namespace IpcModifyRequest {

ZvIpcInfo build(const QString& mac, const NetworkInputRules::Credentials& credentials,
                const NetworkInputRules::Settings& settings, const QString& ipAddress)
{
    ZvIpcInfo record;
    ZvMac::fromColonText(mac, record.mac);
    ZvText::copy(record.userName, credentials.userName.trimmed());
    ZvText::copy(record.password, credentials.password);
    ZvText::copy(record.deviceName, settings.deviceName.trimmed());
    ZvText::copy(record.ipv4Address, ipAddress.trimmed());
    // Port text that is not a number gives 0.
    record.httpPort = settings.port.trimmed().toInt();
    ZvText::copy(record.subnetMask, settings.netmask.trimmed());
    ZvText::copy(record.gateway, settings.gateway.trimmed());
    ZvText::copy(record.dns, settings.dns.trimmed());
    return record;
}

QVector<ZvIpcInfo> buildAll(const QStringList& macs, const NetworkInputRules::Credentials& credentials,
                            const NetworkInputRules::Settings& settings, bool sameAddress, QString* refusal)
{
    const QStringList addresses =
        sameAddress ? QStringList()
                    : NetworkInputRules::consecutiveAddresses(settings.ipAddress, macs.size(), refusal);
    // A list shorter than the MACs means the addresses did not fit. The whole batch is refused
    // rather than built partially.
    if (!sameAddress && addresses.size() != macs.size())
        return {};
    QVector<ZvIpcInfo> records;
    records.reserve(macs.size());
    for (int k = 0; k < macs.size(); ++k)
        records.append(
            build(macs[k], credentials, settings, sameAddress ? settings.ipAddress : addresses[k]));
    return records;
}

QString numberPlaceholder()
{
    return QStringLiteral("{n}");
}

QString nameFor(const QString& entered, int k, const QString& currentName)
{
    const QString name = entered.trimmed();
    if (name.isEmpty())
        return currentName;
    QString numbered = name;
    // The placeholder is replaced everywhere in the name. For example, entered " Door {n} " with k
    // = 2 gives "Door 3". A name without "{n}" is used as is for every camera.
    return numbered.replace(numberPlaceholder(), QString::number(k + 1));
}

bool unchanged(const ZvIpcInfoEx& camera, const NetworkInputRules::Settings& settings)
{
    return camera.deviceName() == settings.deviceName.trimmed() &&
           camera.ipv4Address() == settings.ipAddress.trimmed() &&
           QString::number(camera.httpPort()) == settings.port.trimmed() &&
           camera.subnetMask() == settings.netmask.trimmed() &&
           camera.gateway() == settings.gateway.trimmed() && camera.dns() == settings.dns.trimmed();
}

bool addressAnswers(const QString& address, int port, int timeoutMs)
{
    // The probe blocks the calling thread for up to timeoutMs.
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    const bool connected = socket.waitForConnected(timeoutMs);
    // abort() drops the connection at once, whether or not it was made, so the probe leaves
    // nothing open.
    socket.abort();
    return connected;
}

} // namespace IpcModifyRequest
