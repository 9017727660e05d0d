#pragma once

#include <QMetaType>
#include <QString>

// An NVR as discovery reports it and the NVR pages pass it around: a small value with implicitly
// shared texts, identified by its colon-form MAC. Fields marked "panel" are not set by discovery;
// the NVR pages keep their own bookkeeping in them.
class ZvNvrCtrl
{
public:
    static constexpr int kDefaultHttpPort = 80;

    ZvNvrCtrl() = default;
    ZvNvrCtrl(const QString& ipv4Address, int number, int httpPort, const QString& subnetMask,
              const QString& gateway, const QString& dns, const QString& statusText, const QString& noteText,
              const QString& software, const QString& deviceName, const QString& mac, const QString& model,
              const QString& runtime, const QString& extraText, const QString& oemModel, int updateTime,
              int extraNumber, int operationState, int activeStatus);

    // Two records are the same NVR when their MAC strings are equal.
    bool operator==(const ZvNvrCtrl& other) const { return m_mac == other.m_mac; }
    bool operator!=(const ZvNvrCtrl& other) const { return !(*this == other); }
    // Case-sensitive comparison with a MAC text.
    bool isMac(const QString& mac) const { return m_mac == mac; }

    QString ipv4Address() const { return m_ipv4Address; }
    void setIpv4Address(const QString& value) { m_ipv4Address = value; }
    int number() const { return m_number; } // panel
    void setNumber(int value) { m_number = value; }
    // A port of 0 or less means the device did not say: HTTP's own port then.
    int httpPort() const { return m_httpPort > 0 ? m_httpPort : kDefaultHttpPort; }
    void setHttpPort(int value) { m_httpPort = value > 0 ? value : kDefaultHttpPort; }
    QString subnetMask() const { return m_subnetMask; }
    void setSubnetMask(const QString& value) { m_subnetMask = value; }
    QString gateway() const { return m_gateway; }
    void setGateway(const QString& value) { m_gateway = value; }
    QString dns() const { return m_dns; }
    void setDns(const QString& value) { m_dns = value; }
    QString statusText() const { return m_statusText; } // panel: operation status shown in the tables
    void setStatusText(const QString& value) { m_statusText = value; }
    QString noteText() const { return m_noteText; } // panel
    void setNoteText(const QString& value) { m_noteText = value; }
    QString software() const { return m_software; }
    void setSoftware(const QString& value) { m_software = value; }
    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString& value) { m_deviceName = value; }
    QString mac() const { return m_mac; }
    void setMac(const QString& value) { m_mac = value; }
    QString model() const { return m_model; }
    void setModel(const QString& value) { m_model = value; }
    QString runtime() const { return m_runtime; }
    void setRuntime(const QString& value) { m_runtime = value; }
    QString extraText() const { return m_extraText; } // panel
    void setExtraText(const QString& value) { m_extraText = value; }
    QString oemModel() const { return m_oemModel; }
    void setOemModel(const QString& value) { m_oemModel = value; }
    int operationState() const { return m_operationState; } // panel: 1 after a successful modification
    void setOperationState(int value) { m_operationState = value; }
    int activeStatus() const { return m_activeStatus; }
    void setActiveStatus(int value) { m_activeStatus = value; }
    int updateTime() const { return m_updateTime; }
    void setUpdateTime(int value) { m_updateTime = value; }
    int extraNumber() const { return m_extraNumber; } // panel
    void setExtraNumber(int value) { m_extraNumber = value; }

private:
    QString m_ipv4Address;
    int m_number = 0;
    int m_httpPort = 0;
    QString m_subnetMask;
    QString m_gateway;
    QString m_dns;
    QString m_statusText;
    QString m_noteText;
    QString m_software;
    QString m_deviceName;
    QString m_mac;
    QString m_model;
    QString m_runtime;
    QString m_extraText;
    QString m_oemModel;
    int m_operationState = 0;
    int m_activeStatus = 0;
    int m_updateTime = 0;
    int m_extraNumber = 0;
};

Q_DECLARE_METATYPE(ZvNvrCtrl)
