/*
 * Saves a camera's log, its configuration or a custom file chosen by type and path through the
 * camera library. It uses the login handle kept by the login cache. Call login first, because save
 * works with whatever handle the last login left.
 */
#include "CameraFileFetch.h"

#include "sdk/ZvIpcSdk.h"

#include <QFile>

CameraFileFetch::CameraFileFetch()
{
    Zv_Sdk_Init();
}

int CameraFileFetch::login(const Camera& camera, const QString& user, const QString& password, int* lastError)
{
    return m_login.handleFor(camera.mac, camera.address, camera.port, user, password, lastError);
}

int CameraFileFetch::save(Kind kind, const QString& localPath, int customType, const QString& remotePath)
{
    // A negative handle means no login is held, so save returns -1 without calling the library.
    const int handle = m_login.handle();
    if (handle < 0)
        return -1;
    const QByteArray local = QFile::encodeName(localPath);
    switch (kind) {
    case Kind::Log:
        return Zv_Ipc_DownloadLog(handle, local.constData());
    case Kind::Configuration:
        return Zv_Ipc_DownloadCfg(handle, local.constData());
    case Kind::Custom:
        return Zv_Ipc_DownloadCustom(handle, customType, remotePath.toUtf8().constData(), local.constData());
    }
    return -1;
}
