#pragma once

#include <QMetaType>
#include <QString>

// One camera of a settings batch, as its table row names it.
struct IpcCameraTarget
{
    QString mac;
    QString address;
    int port = 80;
};

// What a camera's part of a batch ended with: one log line, "[MAC] [address] " and the message.
struct IpcCameraJobResult
{
    bool ok = false;
    int messageId = 0;
    QString line;
};
Q_DECLARE_METATYPE(IpcCameraJobResult)

// The messages a page reports when its login fails, by the camera library's last error.
struct IpcLoginMessages
{
    int unreachableId;
    const char* unreachable;
    int noPermissionId;
    const char* noPermission;
    int credentialsId;
    const char* credentials;
};

// "[MAC] [address] message".
QString ipcCameraLine(const IpcCameraTarget& target, const QString& message);
IpcCameraJobResult ipcCameraResult(const IpcCameraTarget& target, bool ok, int messageId,
                                   const char* english);

// Logs in; on failure fills result with the page's message for the error and returns -1.
int ipcCameraLogin(const IpcCameraTarget& target, const QString& user, const QString& password,
                   const IpcLoginMessages& messages, IpcCameraJobResult& result);
