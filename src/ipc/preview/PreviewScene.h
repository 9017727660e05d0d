#pragma once

#include "ipc/settings/IpcCameraJob.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

// The scene values of a camera's web interface: the scenes it offers ("get.camera.scene.setting")
// and the values it keeps ("get.multi.camera.setting" / "set.multi.camera.setting").
class PreviewSceneAccess
{
public:
    virtual ~PreviewSceneAccess() = default;
    virtual bool scenes(const IpcCameraTarget& target, const QString& user, const QString& password,
                        QStringList& names) = 0;
    virtual bool read(const IpcCameraTarget& target, const QString& user, const QString& password,
                      QJsonObject& values) = 0;
    virtual bool write(const IpcCameraTarget& target, const QString& user, const QString& password,
                       const QJsonObject& values) = 0;

protected:
    PreviewSceneAccess() = default;
    PreviewSceneAccess(const PreviewSceneAccess&) = default;
    PreviewSceneAccess& operator=(const PreviewSceneAccess&) = default;
};

// Through the camera HTTP interface, on the camera's HTTP port, credentials in a header.
class HttpSceneAccess final : public PreviewSceneAccess
{
public:
    bool scenes(const IpcCameraTarget& target, const QString& user, const QString& password,
                QStringList& names) override;
    bool read(const IpcCameraTarget& target, const QString& user, const QString& password,
              QJsonObject& values) override;
    bool write(const IpcCameraTarget& target, const QString& user, const QString& password,
               const QJsonObject& values) override;
};

namespace PreviewScene {
// The scene names of a "get.camera.scene.setting" reply ({"sceneList": ["...", ...]}); false when the
// reply is not such an object or repeats a member name. Names are cut to 64 characters and the list to 32 entries.
bool parseScenes(const QByteArray& body, QStringList& names);
// The values of a "get.multi.camera.setting" reply: the known members that are whole numbers
// ("powerLineFrequency", "currentScene"); false when the reply is not a JSON object.
bool parseValues(const QByteArray& body, QJsonObject& values);
} // namespace PreviewScene
