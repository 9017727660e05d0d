#include "DeviceReply.h"

#include <QJsonDocument>

int DeviceReply::parse(const HttpResponse& response, QJsonObject* replyOut)
{
    if (response.error == HttpResponse::Error::Cancelled)
        return kCameraCancelled;
    if (!response.ok())
        return kCameraUnreachable;
    if (response.status != 200)
        return kCameraRefused;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return kCameraFailed;
    const QJsonObject reply = document.object();
    if (replyOut)
        *replyOut = reply;
    const QJsonValue result = reply.value(QLatin1String("result"));
    if (!result.isDouble())
        return kCameraFailed;
    const double code = result.toDouble();
    if (code == 0)
        return kCameraOk;
    return code >= 1 && code < 100 && code == int(code) ? int(code) : kCameraRefused;
}
