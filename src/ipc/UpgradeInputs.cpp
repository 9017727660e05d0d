/*
 * Checks the inputs of an upgrade or a configuration upload before a run, and turns the chosen
 * MACs into camera targets. Both refusal functions first need at least one path in the path field.
 * They then share the password and address checks in commonRefusal and end with the file check.
 * The first refusal found is returned as translated text; an empty text lets the run start.
 */
#include "ipc/UpgradeInputs.h"

#include "base/Language.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/FirmwareChoice.h"

#include <QFileInfo>

namespace UpgradeInputs {

namespace {

bool addressConflict(const QStringList& checkedAddresses, const QStringList& listedAddresses)
{
    for (const QString& address : checkedAddresses) {
        if (listedAddresses.count(address) > 1)
            return true;
    }
    return false;
}

QString commonRefusal(const QString& password, const QStringList& checkedAddresses,
                      const QStringList& listedAddresses)
{
    if (password.isEmpty())
        return langText(90022, QStringLiteral("Password can't be empty."));
    if (addressConflict(checkedAddresses, listedAddresses))
        return langText(90012, QStringLiteral("Ip address conflict!Please modify IP at first!"));
    return {};
}

} // namespace

QString missingFile(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A directory, an absent path and a zero-byte file all count as missing. An empty list
        // gives an empty text.
        if (!info.isFile() || info.size() <= 0)
            return path;
    }
    return {};
}

QString firstRefusal(const QString& pathField, const QString& password, const QStringList& checkedAddresses,
                     const QStringList& listedAddresses)
{
    const QStringList paths = FirmwareChoice::splitPaths(pathField);
    if (paths.isEmpty())
        return langText(90014, QStringLiteral("Please select a firmware file."));
    QString common = commonRefusal(password, checkedAddresses, listedAddresses);
    if (!common.isEmpty())
        return common;
    const QString missing = missingFile(paths);
    return missing.isEmpty() ? QString() : langText(112023, QStringLiteral("%1 该文件不存在.")).arg(missing);
}

QString firstUploadRefusal(const QString& pathField, const QString& password,
                           const QStringList& checkedAddresses, const QStringList& listedAddresses)
{
    const QStringList paths = FirmwareChoice::splitPaths(pathField);
    if (paths.isEmpty())
        return langText(90040, QStringLiteral("Please select a config file."));
    QString common = commonRefusal(password, checkedAddresses, listedAddresses);
    if (!common.isEmpty())
        return common;
    // An upload checks only the first path; any further paths in the field are never looked at.
    const QString missing = missingFile(paths.mid(0, 1));
    return missing.isEmpty() ? QString() : langText(112023, QStringLiteral("%1 该文件不存在.")).arg(missing);
}

QVector<CameraTarget> targets(const IpcDeviceLists& lists, const QStringList& macs, const QStringList& files,
                              bool oneFileForAll, QStringList& missing)
{
    const FirmwareChoice choice(files);
    QVector<CameraTarget> out;
    for (const QString& mac : macs) {
        const ZvIpcInfoEx* found = lists.find(mac);
        if (!found) {
            missing.append(mac);
            continue;
        }
        CameraTarget camera;
        camera.mac = found->mac();
        camera.address = found->ipv4Address();
        camera.port = found->httpPort();
        camera.firmware = found->software();
        camera.model = found->model();
        // With one file for all, an empty files list gives an empty file through value(0). Each
        // MAC not found is appended to missing, which is never cleared here.
        camera.file = oneFileForAll ? files.value(0) : choice.fileFor(camera.firmware);
        out.append(camera);
    }
    return out;
}

} // namespace UpgradeInputs
