/*
 * Reads and writes a camera's scene values through its HTTP interface and parses the JSON replies.
 * Both parsers use objectOf, which turns down repeated member names, parse errors and documents
 * that are not objects. Each parser clears its output first, so a failed parse leaves it empty.
 * Each HttpSceneAccess call makes its own MyHttpSdk and parses the body only when the reply
 * reports success.
 */
#include "PreviewScene.h"

#include "base/JsonText.h"
#include "sdk/MyHttpSdk.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr int kMaxScenes = 32;
constexpr int kMaxSceneName = 64;
const char* const kValueKeys[] = {"powerLineFrequency", "currentScene"};

bool objectOf(const QByteArray& body, QJsonObject& object)
{
    if (JsonText::hasAmbiguousNames(body))
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    object = document.object();
    return true;
}

} // namespace

bool PreviewScene::parseScenes(const QByteArray& body, QStringList& names)
{
    names.clear();
    QJsonObject object;
    if (!objectOf(body, object))
        return false;
    const QJsonValue list = object.value(QLatin1String("sceneList"));
    if (!list.isArray())
        return false;
    // Entries that are not strings are skipped and do not count toward the limit. The loop ends
    // once 32 names are kept.
    for (const QJsonValue entry : list.toArray()) {
        if (names.size() == kMaxScenes)
            break;
        if (entry.isString())
            names.append(entry.toString().left(kMaxSceneName));
    }
    return true;
}

bool PreviewScene::parseValues(const QByteArray& body, QJsonObject& values)
{
    values = {};
    QJsonObject object;
    if (!objectOf(body, object))
        return false;
    for (const char* key : kValueKeys) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Only whole numbers pass: 50 and 50.0 are kept, while 50.5 is dropped because its int
        // conversion differs. A missing or non-numeric member is left out without failing the
        // parse.
        if (value.isDouble() && value.toDouble() == double(value.toInt()))
            values.insert(QLatin1String(key), value.toInt());
    }
    return true;
}

bool HttpSceneAccess::scenes(const IpcCameraTarget& target, const QString& user, const QString& password,
                             QStringList& names)
{
    const HttpSdkReply reply = MyHttpSdk().getSceneSetting(user, password, target.address, target.port);
    return reply.ok() && PreviewScene::parseScenes(reply.body, names);
}

bool HttpSceneAccess::read(const IpcCameraTarget& target, const QString& user, const QString& password,
                           QJsonObject& values)
{
    const HttpSdkReply reply = MyHttpSdk().getMultiCameraSetting(user, password, target.address, target.port);
    return reply.ok() && PreviewScene::parseValues(reply.body, values);
}

bool HttpSceneAccess::write(const IpcCameraTarget& target, const QString& user, const QString& password,
                            const QJsonObject& values)
{
    // Only the reply's success is reported; its body is not read.
    return MyHttpSdk().setMultiCameraSetting(user, password, target.address, target.port, values).ok();
}
