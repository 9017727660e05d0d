/*
 * Turns one HTTP answer into a single code, checking in order for cancellation, transport failure,
 * a status other than 200, a body that is not a JSON object, and finally the numeric "result".
 */
#include "DeviceReply.h"

#include "base/JsonText.h"

int DeviceReply::parse(const HttpResponse& response, QJsonObject* replyOut)
{
    if (response.error == HttpResponse::Error::Cancelled)
        return kCameraCancelled;
    if (!response.ok())
        return kCameraUnreachable;
    if (response.status != 200)
        return kCameraRefused;
    QJsonObject reply;
    if (!JsonText::parseObject(response.body, reply))
        return kCameraFailed;
    // The parsed object is handed out before "result" is checked, so the caller receives it even
    // when the code is a refusal or a failure.
    if (replyOut)
        *replyOut = reply;
    const QJsonValue result = reply.value(QLatin1String("result"));
    if (!result.isDouble())
        return kCameraFailed;
    const double code = result.toDouble();
    if (code == 0)
        return kCameraOk;
    // A whole number from 1 to 99 passes through as the device's own refusal, so 7 returns 7,
    // while 7.5, 150 or -3 all become kCameraRefused.
    return code >= 1 && code < 100 && code == int(code) ? int(code) : kCameraRefused;
}
