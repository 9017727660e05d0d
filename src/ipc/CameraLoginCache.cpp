#include "CameraLoginCache.h"

#include "sdk/ZvIpcSdk.h"

int CameraLoginCache::handleFor(const QString& mac, const QString& address, int port, const QString& user,
                                const QString& password, int* lastError)
{
    if (lastError)
        *lastError = 0;
    // A camera that moved to another address is the same camera, but the handle points at the old one.
    if (m_handle >= 0 && mac == m_mac && address == m_address && port == m_port)
        return m_handle;
    clear();
    const QByteArray host = address.toLatin1();
    const QByteArray userText = user.toUtf8();
    const QByteArray passwordText = password.toUtf8();
    const int handle = Zv_Ipc_Login(host.constData(), host.constData(), port, userText.constData(),
                                    passwordText.constData(), 0);
    if (handle < 0) {
        if (lastError)
            *lastError = Zv_Sdk_GetLastError();
        return -1;
    }
    m_mac = mac;
    m_address = address;
    m_port = port;
    m_handle = handle;
    return handle;
}

void CameraLoginCache::clear()
{
    m_mac.clear();
    m_address.clear();
    m_port = 0;
    m_handle = -1;
}
