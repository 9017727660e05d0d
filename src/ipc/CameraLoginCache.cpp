/*
 * Keeps one camera-library login handle together with the MAC, address, port and a SHA-256 digest
 * of the credentials it was made with. handleFor returns the kept handle only when all four match;
 * otherwise it clears them and logs in afresh. After clear() the next call always logs in.
 */
#include "CameraLoginCache.h"

#include "sdk/ZvIpcSdk.h"

#include <QCryptographicHash>

namespace {

QByteArray credentialsDigest(const QString& user, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(user.toUtf8());
    // The NUL between user and password keeps the pairs "ab"/"c" and "a"/"bc" from giving one
    // digest.
    hash.addData(QByteArray(1, '\0'));
    hash.addData(password.toUtf8());
    return hash.result();
}

} // namespace

int CameraLoginCache::handleFor(const QString& mac, const QString& address, int port, const QString& user,
                                const QString& password, int* lastError)
{
    if (lastError)
        *lastError = 0;
    // A camera that moved to another address is the same camera, but the handle points at the old one.
    const QByteArray credentials = credentialsDigest(user, password);
    // The m_handle >= 0 test keeps the cleared state, with its empty MAC and digest, from ever
    // matching.
    if (m_handle >= 0 && mac == m_mac && address == m_address && port == m_port &&
        credentials == m_credentials)
        return m_handle;
    // The state is cleared before the login, so a failed login leaves no old handle that a later
    // call could match.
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
    // The fields are set only after a successful login.
    m_mac = mac;
    m_address = address;
    m_port = port;
    m_credentials = credentials;
    m_handle = handle;
    return handle;
}

void CameraLoginCache::clear()
{
    m_mac.clear();
    m_address.clear();
    m_port = 0;
    m_credentials.clear();
    m_handle = -1;
}
