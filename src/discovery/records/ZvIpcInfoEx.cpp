/*
 * Implements the MAC accessors of the thread-shared camera list item and the copy from a discovery
 * record into it. The MAC is stored as six raw bytes under its own lock and becomes upper-case
 * colon text only when read. convertIpcInfo fills the item through its setters, so each field is
 * written under its own lock, one after another, and a concurrent reader may see some fields
 * updated before others.
 */
#include "discovery/records/ZvIpcInfoEx.h"

#include "discovery/records/ZvMac.h"

#include <QDebug>
#include <algorithm>

QString ZvIpcInfoEx::mac() const
{
    // A negative keep flag blanks only this text form; the raw bytes stay readable through
    // macBytes.
    if (keepFlag() < 0)
        return QString();
    const MacBytes bytes = m_mac.get();
    return ZvMac::toDisplay(bytes.data());
}

void ZvIpcInfoEx::setMac(const quint8* mac)
{
    MacBytes bytes;
    // Copies exactly six bytes, so the caller must pass at least that many.
    std::copy(mac, mac + bytes.size(), bytes.begin());
    m_mac.set(bytes);
}

int convertIpcInfo(const ZvIpcInfo* source, ZvIpcInfoEx* destination)
{
    if (source == nullptr || destination == nullptr) {
        qDebug() << "convert_ipc_info failed, invalid pointer!";
        return -1;
    }
    destination->setMac(source->mac);
    destination->setUserName(ZvText::read(source->userName));
    destination->setPassword(ZvText::read(source->password));
    destination->setDeviceName(ZvText::read(source->deviceName));
    destination->setActiveStatus(source->activeStatus);
    destination->setIpv4Address(ZvText::read(source->ipv4Address));
    destination->setHttpPort(source->httpPort);
    destination->setSubnetMask(ZvText::read(source->subnetMask));
    destination->setGateway(ZvText::read(source->gateway));
    destination->setDns(ZvText::read(source->dns));
    destination->setModel(ZvText::read(source->model));
    destination->setSoftware(ZvText::read(source->software));
    destination->setHardware(ZvText::read(source->hardware));
    destination->setOemModel(ZvText::read(source->oemModel));
    destination->setRuntime(source->runtime);
    destination->setRequestKind(source->requestKind);
    destination->setSerialNumber(ZvText::read(source->serialNumber));
    // Any nonzero flag in the record becomes true.
    destination->setHttpEnable(source->httpEnable != 0);
    destination->setHttpsEnable(source->httpsEnable != 0);
    destination->setHttpsPort(source->httpsPort);
    destination->setPwdStrengthType(source->pwdStrengthType);
    return 0;
}
