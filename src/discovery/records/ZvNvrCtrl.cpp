/*
 * Defines the all-field constructor of the NVR value type, which stores each argument in its field
 * as given.
 */
#include "discovery/records/ZvNvrCtrl.h"

// Unlike setHttpPort, this keeps a port of 0 or less as passed; httpPort() still reports 80 for
// it.
ZvNvrCtrl::ZvNvrCtrl(const QString& ipv4Address, int number, int httpPort, const QString& subnetMask,
                     const QString& gateway, const QString& dns, const QString& statusText,
                     const QString& noteText, const QString& software, const QString& deviceName,
                     const QString& mac, const QString& model, const QString& runtime,
                     const QString& extraText, const QString& oemModel, int updateTime, int extraNumber,
                     int operationState, int activeStatus)
    : m_ipv4Address(ipv4Address), m_number(number), m_httpPort(httpPort), m_subnetMask(subnetMask),
      m_gateway(gateway), m_dns(dns), m_statusText(statusText), m_noteText(noteText), m_software(software),
      m_deviceName(deviceName), m_mac(mac), m_model(model), m_runtime(runtime), m_extraText(extraText),
      m_oemModel(oemModel), m_operationState(operationState), m_activeStatus(activeStatus),
      m_updateTime(updateTime), m_extraNumber(extraNumber)
{}
