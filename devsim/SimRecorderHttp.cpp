/*
 * Gives simulated NVR devices their recorder-side state. It reads knobs from the device's http
 * JSON object and seeds the camera, status, user and date groups under "group/0" keys. writeUser
 * then edits a users object under the recorder's limits on names, passwords and list size.
 */
#include "SimRecorderHttp.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

// Builds count channels numbered from 1, and the first connected of them get state 2. For example,
// count 4 with connected 2 gives channels 1 and 2 in state 2 and channels 3 and 4 in state 0. Each
// name is the device name, "CH" and the channel number.
QJsonArray generatedCameras(const SimDevice& device, int count, int connected)
{
    QJsonArray cameras;
    for (int i = 0; i < count; ++i)
        cameras.append(
            QJsonObject{{QStringLiteral("channel"), i + 1},
                        {QStringLiteral("port"), 80},
                        {QStringLiteral("protocol"), 0},
                        {QStringLiteral("state"), i < connected ? 2 : 0},
                        {QStringLiteral("address"), QStringLiteral("192.168.254.%1").arg(i + 10)},
                        {QStringLiteral("name"), QStringLiteral("%1 CH%2").arg(device.name).arg(i + 1)}});
    return cameras;
}

// Formats seconds as days plus zero-padded hours, minutes and seconds. For example, 90061 becomes
// "1 days 01:01:01" (90061/86400 = 1, 90061/3600 % 24 = 1, 90061/60 % 60 = 1, 90061 % 60 = 1).
QString uptimeText(int seconds)
{
    return QStringLiteral("%1 days %2:%3:%4")
        .arg(seconds / 86400)
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int SimRecorderHttp::clientPort(const SimDevice& device)
{
    // An absent or non-numeric value yields 6036. The result is clamped to 1..65535, so 0 or a
    // negative number becomes 1.
    return qBound(1, device.http.value(QLatin1String("clientPort")).toInt(kDefaultClientPort), 65535);
}

bool SimRecorderHttp::loginRefused(const SimDevice& device)
{
    // Only NVRs can refuse the login; the flag is ignored on every other type.
    return device.type == SimDevice::Type::Nvr && device.http.value(QLatin1String("loginRefused")).toBool();
}

void SimRecorderHttp::seed(const SimDevice& device, QHash<QString, QJsonObject>& settings)
{
    // Non-NVR devices get no recorder groups.
    if (device.type != SimDevice::Type::Nvr)
        return;
    const QJsonObject& http = device.http;
    // cameraCount defaults to 4 and is clamped to 0..256. connectedCount defaults to that count
    // and can never exceed it.
    const int count = qBound(0, http.value(QLatin1String("cameraCount")).toInt(4), 256);
    const int connected = qBound(0, http.value(QLatin1String("connectedCount")).toInt(count), count);
    // A "cameras" array in the knobs is used as given, and the generated list is then not built.
    const QJsonValue listed = http.value(QLatin1String("cameras"));
    settings.insert(
        QStringLiteral("recorderCameras/0"),
        QJsonObject{{QStringLiteral("cameras"),
                     listed.isArray() ? listed.toArray() : generatedCameras(device, count, connected)}});
    settings.insert(QStringLiteral("recorderStatus/0"),
                    QJsonObject{{QStringLiteral("uptime"), uptimeText(device.uptime)},
                                {QStringLiteral("clientCode"),
                                 qBound(0, http.value(QLatin1String("sdkInitCode")).toInt(), 8)}});
    // Starts with a single user, the device's login user, at level 0 and enabled.
    settings.insert(
        QStringLiteral("recorderUsers/0"),
        QJsonObject{{QStringLiteral("users"), QJsonArray{QJsonObject{{QStringLiteral("name"), device.user},
                                                                     {QStringLiteral("level"), 0},
                                                                     {QStringLiteral("enabled"), 1}}}}});
    // The date group holds the UTC time at seeding and does not advance afterwards.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    settings.insert(QStringLiteral("systemDate/0"),
                    QJsonObject{{QStringLiteral("year"), now.date().year()},
                                {QStringLiteral("month"), now.date().month()},
                                {QStringLiteral("day"), now.date().day()},
                                {QStringLiteral("hour"), now.time().hour()},
                                {QStringLiteral("minute"), now.time().minute()},
                                {QStringLiteral("second"), now.time().second()},
                                {QStringLiteral("zone"), QStringLiteral("UTC")}});
}

bool SimRecorderHttp::writeUser(const SimDevice& device, QJsonObject& users, const QJsonObject& changes,
                                QString* loginPassword)
{
    const QJsonObject user = changes.value(QLatin1String("user")).toObject();
    const QString name = user.value(QLatin1String("name")).toString();
    const QString password = user.value(QLatin1String("password")).toString();
    // The name must have 1 to 31 characters and the password at most 63. An empty password is
    // allowed here because it can mean a change to an existing user.
    if (name.isEmpty() || name.size() > 31 || password.size() > 63)
        return false;
    QJsonArray list = users.value(QLatin1String("users")).toArray();
    // The stored entry never holds the password. A missing level or enabled value becomes 0.
    const QJsonObject entry{{QStringLiteral("name"), name},
                            {QStringLiteral("level"), user.value(QLatin1String("level")).toInt()},
                            {QStringLiteral("enabled"), user.value(QLatin1String("enabled")).toInt()}};
    bool replaced = false;
    // Only the first user with that name is replaced.
    for (int i = 0; i < list.size() && !replaced; ++i) {
        if (list[i].toObject().value(QLatin1String("name")).toString() == name) {
            list[i] = entry;
            replaced = true;
        }
    }
    if (!replaced) {
        // Adding a user requires a password and fewer than 16 existing entries.
        if (password.isEmpty() || list.size() >= 16)
            return false;
        list.append(entry);
    }
    users.insert(QStringLiteral("users"), list);
    // The login password changes only for the device's own user, only with a non-empty password,
    // and only when a pointer was passed.
    if (name == device.user && !password.isEmpty() && loginPassword)
        *loginPassword = password;
    return true;
}
