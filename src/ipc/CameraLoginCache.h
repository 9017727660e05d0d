#pragma once

#include <QByteArray>
#include <QString>

// The login handle a camera page keeps between actions, tied to the camera it was made for (MAC,
// address, port) and to the credentials it was made with: when the user turns to another camera or
// types other credentials, a new login is made, never an action through the old handle.
class CameraLoginCache
{
public:
    // A handle for the camera at this MAC (address, port and the page's credentials), reusing the
    // kept one when it was made for the same camera and credentials. -1 on failure, with *lastError set to
    // the library's error.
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
    QByteArray m_credentials; // a digest of user and password: the password itself is not kept
    int m_handle = -1;
};
