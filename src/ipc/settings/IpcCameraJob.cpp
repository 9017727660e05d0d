/*
 * Builds the log line and the result of one camera's job, and logs in through the camera library.
 * A failed login is turned into the page's own message, chosen by the library's last error.
 */
#include "IpcCameraJob.h"

#include "base/Language.h"
#include "sdk/ZvIpcSdk.h"

QString ipcCameraLine(const IpcCameraTarget& target, const QString& message)
{
    return QStringLiteral("[%1] [%2] %3").arg(target.mac, target.address, message);
}

IpcCameraJobResult ipcCameraResult(const IpcCameraTarget& target, bool ok, int messageId, const char* english)
{
    // The message text comes from langText by its id, with the English text given alongside, and
    // the line then gets the camera's MAC and address in front.
    return {ok, messageId, ipcCameraLine(target, langText(messageId, QString::fromUtf8(english)))};
}

int ipcCameraLogin(const IpcCameraTarget& target, const QString& user, const QString& password,
                   const IpcLoginMessages& messages, IpcCameraJobResult& result)
{
    const QByteArray address = target.address.toLatin1();
    const int handle =
        Zv_Ipc_Login(address.constData(), address.constData(), target.port,
                     user.toUtf8().left(63).constData(), password.toUtf8().left(64).constData(), 0);
    if (handle >= 0)
        return handle;
    // The last error is read only after a failed login. Unreachable and no-permission each get
    // their own message; any other error is reported as wrong credentials.
    switch (Zv_Sdk_GetLastError()) {
    case kZvErrorUnreachable:
        result = ipcCameraResult(target, false, messages.unreachableId, messages.unreachable);
        break;
    case kZvErrorNoPermission:
        result = ipcCameraResult(target, false, messages.noPermissionId, messages.noPermission);
        break;
    default:
        result = ipcCameraResult(target, false, messages.credentialsId, messages.credentials);
        break;
    }
    return -1;
}
