/*
 * Turns the raw reply to the version question into an offer, which is made only when every check
 * passes.
 */
#include "online/VersionAnswer.h"

#include "base/JsonText.h"
#include "online/OnlineSettings.h"

#include <QJsonObject>

VersionAnswer parseVersionAnswer(int httpStatus, const QByteArray& body, const ToolsVersion& ownVersion)
{
    VersionAnswer answer;
    if (httpStatus != 200)
        return answer;
    QJsonObject object;
    if (!JsonText::parseObject(body, object))
        return answer;
    CmsInfo info;
    info.updateState = object.value(QStringLiteral("updateState")).toInt();
    info.softversion = object.value(QStringLiteral("softversion")).toString();
    info.description = object.value(QStringLiteral("description")).toString();
    const QUrl url(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    // A url that is not an absolute http(s) address is dropped, leaving info.url empty.
    if (isWebAddress(url))
        info.url = url;
    if (info.updateState == 0)
        return answer;
    const ToolsVersion offered(info.softversion);
    if (!offered.isValid() || !(offered > ownVersion))
        return answer;
    answer.newer = true;
    answer.info = info;
    return answer;
}
