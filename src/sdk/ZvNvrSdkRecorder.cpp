/*
 * Maps the recorder's date, camera list and user settings between the library's fixed structs and
 * the JSON objects a session reads and writes per settings group, always at index 0. Reads zero
 * the output struct first and fill it from named keys, so a key the recorder leaves out reads as 0
 * or an empty text. Writes build one JSON object from the struct and send it with setSettings;
 * texts are read up to their buffer size.
 */
#include "ZvNvrSdkRecorder.h"

#include "CameraBackend.h"
#include "SdkRuntime.h"
#include "ZvNvrSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstring>

namespace {

QString textOf(const char* buffer, std::size_t size)
{
    // strnlen bounds the read, so an unterminated buffer becomes a text of exactly its size
    // instead of running past it.
    return QString::fromUtf8(buffer, static_cast<int>(strnlen(buffer, size)));
}

int readGroup(int handle, CameraSettingsGroup group, QJsonObject& values)
{
    const std::shared_ptr<CameraSession> session = zvNvrSession(handle);
    return session ? session->settings(group, 0, values) : kCameraFailed;
}

int writeGroup(int handle, CameraSettingsGroup group, const QJsonObject& values)
{
    const std::shared_ptr<CameraSession> session = zvNvrSession(handle);
    return session ? session->setSettings(group, 0, values) : kCameraFailed;
}

int number(const QJsonObject& values, const char* key)
{
    // A missing or non-numeric value gives 0, QJsonValue::toInt's default.
    return values.value(QLatin1String(key)).toInt();
}

} // namespace

int Zv_Nvr_Sdk_GetSystemTime(int handle, Zv_Nvr_SystemTime* time)
{
    if (!time)
        return kCameraFailed;
    QJsonObject values;
    const int result = readGroup(handle, CameraSettingsGroup::SystemDate, values);
    // A failed read returns its code and leaves time untouched.
    if (result != kCameraOk)
        return result;
    *time = Zv_Nvr_SystemTime{};
    time->year = number(values, "year");
    time->month = number(values, "month");
    time->day = number(values, "day");
    time->hour = number(values, "hour");
    time->minute = number(values, "minute");
    time->second = number(values, "second");
    time->utcOffsetMinutes = number(values, "utcOffsetMinutes");
    time->daylightSaving = number(values, "daylightSaving");
    time->ntpEnabled = number(values, "ntpEnabled");
    copySdkText(time->zone, sizeof time->zone, values.value(QLatin1String("zone")).toString());
    copySdkText(time->ntpServer, sizeof time->ntpServer, values.value(QLatin1String("ntpServer")).toString());
    return kCameraOk;
}

int Zv_Nvr_Sdk_SetSystemTime(int handle, const Zv_Nvr_SystemTime* time)
{
    if (!time)
        return kCameraFailed;
    // zone and ntpServer go through textOf, so an unterminated buffer is sent at its full size
    // rather than refused.
    return writeGroup(
        handle, CameraSettingsGroup::SystemDate,
        QJsonObject{{QStringLiteral("year"), time->year},
                    {QStringLiteral("month"), time->month},
                    {QStringLiteral("day"), time->day},
                    {QStringLiteral("hour"), time->hour},
                    {QStringLiteral("minute"), time->minute},
                    {QStringLiteral("second"), time->second},
                    {QStringLiteral("utcOffsetMinutes"), time->utcOffsetMinutes},
                    {QStringLiteral("daylightSaving"), time->daylightSaving},
                    {QStringLiteral("ntpEnabled"), time->ntpEnabled},
                    {QStringLiteral("zone"), textOf(time->zone, sizeof time->zone)},
                    {QStringLiteral("ntpServer"), textOf(time->ntpServer, sizeof time->ntpServer)}});
}

void zvNvrIpcEntriesFromJson(const QJsonObject& values, Zv_Nvr_IpcEntry* list, int* count)
{
    const QJsonArray cameras = values.value(QLatin1String("cameras")).toArray();
    // count is the caller's capacity on entry and the number filled on return, capped by the
    // cameras sent and kZvNvrMaxIpcEntries: capacity 10 with 3 cameras gives 3, capacity 2 with 5
    // cameras gives 2. Entries past the filled ones are left untouched.
    const int filled = qMin(*count, qMin(static_cast<int>(cameras.size()), kZvNvrMaxIpcEntries));
    for (int i = 0; i < filled; ++i) {
        const QJsonObject camera = cameras[i].toObject();
        Zv_Nvr_IpcEntry& entry = list[i];
        entry = Zv_Nvr_IpcEntry{};
        entry.channel = number(camera, "channel");
        entry.port = number(camera, "port");
        entry.protocol = number(camera, "protocol");
        entry.state = number(camera, "state");
        copySdkText(entry.address, sizeof entry.address, camera.value(QLatin1String("address")).toString());
        copySdkText(entry.name, sizeof entry.name, camera.value(QLatin1String("name")).toString());
    }
    *count = filled;
}

int zvNvrReadIpcList(CameraSession& session, Zv_Nvr_IpcEntry* list, int* count)
{
    // A negative capacity is refused; on a failed read count keeps the capacity the caller passed.
    if (!list || !count || *count < 0)
        return kCameraFailed;
    QJsonObject values;
    const int result = session.settings(CameraSettingsGroup::RecorderCameras, 0, values);
    if (result == kCameraOk)
        zvNvrIpcEntriesFromJson(values, list, count);
    return result;
}

int Zv_Nvr_Sdk_GetIpcList(int handle, Zv_Nvr_IpcEntry* list, int* count)
{
    const std::shared_ptr<CameraSession> session = zvNvrSession(handle);
    return session ? zvNvrReadIpcList(*session, list, count) : kCameraFailed;
}

int Zv_Nvr_Sdk_GetUsers(int handle, Zv_Nvr_UserList* users)
{
    if (!users)
        return kCameraFailed;
    QJsonObject values;
    const int result = readGroup(handle, CameraSettingsGroup::RecorderUsers, values);
    if (result != kCameraOk)
        return result;
    *users = Zv_Nvr_UserList{};
    const QJsonArray list = values.value(QLatin1String("users")).toArray();
    for (const QJsonValue& value : list) {
        // Users past kZvNvrMaxUsers are dropped without an error, and count tells how many were
        // kept.
        if (users->count == kZvNvrMaxUsers)
            break;
        const QJsonObject user = value.toObject();
        Zv_Nvr_User& entry = users->users[users->count++];
        copySdkText(entry.name, sizeof entry.name, user.value(QLatin1String("name")).toString());
        entry.level = number(user, "level");
        entry.enabled = number(user, "enabled");
    }
    return kCameraOk;
}

int Zv_Nvr_Sdk_SetUser(int handle, const Zv_Nvr_User* user)
{
    if (!user)
        return kCameraFailed;
    const QString name = textOf(user->name, sizeof user->name);
    // An empty name, or a name or password filling its whole buffer without a terminator, is
    // refused before the handle is looked up.
    if (name.isEmpty() || strnlen(user->name, sizeof user->name) == sizeof user->name ||
        strnlen(user->password, sizeof user->password) == sizeof user->password)
        return kCameraFailed;
    // Each call sends exactly one user, nested under the key user.
    return writeGroup(
        handle, CameraSettingsGroup::RecorderUsers,
        QJsonObject{{QStringLiteral("user"),
                     QJsonObject{{QStringLiteral("name"), name},
                                 {QStringLiteral("password"), textOf(user->password, sizeof user->password)},
                                 {QStringLiteral("level"), user->level},
                                 {QStringLiteral("enabled"), user->enabled}}}});
}
