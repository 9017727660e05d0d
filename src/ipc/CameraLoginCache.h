#pragma once

#include <QString>

// The login handle a camera page keeps between actions, tied to the camera it was made for: when the
// user turns to another camera, that camera is logged in to, never acted on through the old handle.
class CameraLoginCache
{
public:
    // A handle for the camera at this MAC (address, port and the page's credentials), reusing the
    // kept one when it belongs to that MAC. -1 on failure, with *lastError set to the library's error.
    int handleFor(const QString& mac, const QString& address, int port, const QString& user,
                  const QString& password, int* lastError);
    // Forgets the handle, e.g. after the credentials changed.
    void clear();
    int handle() const { return m_handle; }
    QString mac() const { return m_mac; }

private:
    QString m_mac;
    QString m_address;
    int m_port = 0;
    int m_handle = -1;
};
