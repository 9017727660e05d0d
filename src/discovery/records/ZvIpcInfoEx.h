#pragma once

#include "discovery/records/ZvIpcInfo.h"

#include <QMetaType>
#include <QString>
#include <array>
#include <mutex>

// A camera in the device lists. Discovery threads write it while the GUI thread reads it, so every
// field has its own lock and no accessor ever holds two of them: a reader never waits for a writer of
// another field, and no lock order can deadlock. Standard mutexes rather than Qt's, so that
// ThreadSanitizer follows them.
class ZvIpcInfoEx
{
public:
    using MacBytes = std::array<quint8, 6>;

    ZvIpcInfoEx() = default;
    ZvIpcInfoEx(const ZvIpcInfoEx&) = delete;
    ZvIpcInfoEx& operator=(const ZvIpcInfoEx&) = delete;

    // Upper-cased colon form; empty while the keep flag is negative.
    QString mac() const;
    MacBytes macBytes() const { return m_mac.get(); }
    void setMac(const quint8* mac);

    QString userName() const { return m_userName.get(); }
    void setUserName(const QString& value) { m_userName.set(value); }
    QString password() const { return m_password.get(); }
    void setPassword(const QString& value) { m_password.set(value); }
    QString deviceName() const { return m_deviceName.get(); }
    void setDeviceName(const QString& value) { m_deviceName.set(value); }
    qint32 activeStatus() const { return m_activeStatus.get(); }
    void setActiveStatus(qint32 value) { m_activeStatus.set(value); }
    QString ipv4Address() const { return m_ipv4Address.get(); }
    void setIpv4Address(const QString& value) { m_ipv4Address.set(value); }
    bool httpEnable() const { return m_httpEnable.get(); }
    void setHttpEnable(bool value) { m_httpEnable.set(value); }
    bool httpsEnable() const { return m_httpsEnable.get(); }
    void setHttpsEnable(bool value) { m_httpsEnable.set(value); }
    qint32 httpPort() const { return m_httpPort.get(); }
    void setHttpPort(qint32 value) { m_httpPort.set(value); }
    qint32 httpsPort() const { return m_httpsPort.get(); }
    void setHttpsPort(qint32 value) { m_httpsPort.set(value); }
    QString subnetMask() const { return m_subnetMask.get(); }
    void setSubnetMask(const QString& value) { m_subnetMask.set(value); }
    QString gateway() const { return m_gateway.get(); }
    void setGateway(const QString& value) { m_gateway.set(value); }
    QString dns() const { return m_dns.get(); }
    void setDns(const QString& value) { m_dns.set(value); }
    QString model() const { return m_model.get(); }
    void setModel(const QString& value) { m_model.set(value); }
    QString software() const { return m_software.get(); }
    void setSoftware(const QString& value) { m_software.set(value); }
    QString hardware() const { return m_hardware.get(); }
    void setHardware(const QString& value) { m_hardware.set(value); }
    QString oemModel() const { return m_oemModel.get(); }
    void setOemModel(const QString& value) { m_oemModel.set(value); }
    QString serialNumber() const { return m_serialNumber.get(); }
    void setSerialNumber(const QString& value) { m_serialNumber.set(value); }
    qint32 runtime() const { return m_runtime.get(); }
    void setRuntime(qint32 value) { m_runtime.set(value); }
    qint32 requestKind() const { return m_requestKind.get(); }
    void setRequestKind(qint32 value) { m_requestKind.set(value); }
    qint32 pwdStrengthType() const { return m_pwdStrengthType.get(); }
    void setPwdStrengthType(qint32 value) { m_pwdStrengthType.set(value); }
    // Second of the last answer on the monotonic clock.
    qint32 lastSeen() const { return m_lastSeen.get(); }
    void setLastSeen(qint32 value) { m_lastSeen.set(value); }
    // Negative hides the MAC; non-zero keeps the item in memory when a sweep drops it from the views.
    qint32 keepFlag() const { return m_keepFlag.get(); }
    void setKeepFlag(qint32 value) { m_keepFlag.set(value); }

private:
    template <typename T> class Locked
    {
    public:
        T get() const
        {
            std::lock_guard<std::mutex> locker(m_mutex);
            return m_value;
        }
        void set(const T& value)
        {
            std::lock_guard<std::mutex> locker(m_mutex);
            m_value = value;
        }

    private:
        mutable std::mutex m_mutex;
        T m_value{};
    };

    Locked<MacBytes> m_mac;
    Locked<QString> m_userName;
    Locked<QString> m_password;
    Locked<QString> m_deviceName;
    Locked<qint32> m_activeStatus;
    Locked<QString> m_ipv4Address;
    Locked<bool> m_httpEnable;
    Locked<bool> m_httpsEnable;
    Locked<qint32> m_httpPort;
    Locked<qint32> m_httpsPort;
    Locked<QString> m_subnetMask;
    Locked<QString> m_gateway;
    Locked<QString> m_dns;
    Locked<QString> m_model;
    Locked<QString> m_software;
    Locked<QString> m_hardware;
    Locked<QString> m_oemModel;
    Locked<QString> m_serialNumber;
    Locked<qint32> m_runtime;
    Locked<qint32> m_requestKind;
    Locked<qint32> m_pwdStrengthType;
    Locked<qint32> m_lastSeen;
    Locked<qint32> m_keepFlag;
};

// Copies every field of a camera record into a list item (the item's last-seen time and keep flag are
// the list's own). Returns 0, or -1 for a null pointer.
int convertIpcInfo(const ZvIpcInfo* source, ZvIpcInfoEx* destination);

Q_DECLARE_METATYPE(ZvIpcInfoEx*)
