#pragma once

#include "CameraLoginCache.h"

#include <QString>

// Saves a file from a camera through the camera library: its log database, its configuration or a
// file named by type and path. The log page and the command line both go through here; the login is
// kept for the next action on the same camera.
class CameraFileFetch
{
public:
    enum class Kind
    {
        Log,
        Configuration,
        Custom
    };

    struct Camera
    {
        QString mac;
        QString address;
        int port = 80;
    };

    // Sets the camera library up (a second set-up keeps what is there).
    CameraFileFetch();

    // A login handle for the camera, the kept one when it belongs to that camera. -1 on failure with
    // *lastError set to the library's error (7: no permission).
    int login(const Camera& camera, const QString& user, const QString& password, int* lastError);
    // Saves the file of this kind to localPath through the handle of the last login; the library's
    // result (0 success). customType and remotePath are for Kind::Custom only.
    int save(Kind kind, const QString& localPath, int customType = 0, const QString& remotePath = QString());

private:
    CameraLoginCache m_login;
};
