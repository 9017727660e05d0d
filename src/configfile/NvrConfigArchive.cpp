/*
 * Unpacks a recorder's encrypted configuration archive into a folder beside it. extract() reads
 * the file, decrypts it with PassPhraseDecryptor, and unpacks the tar data into a hidden temporary
 * folder in the same directory. It then writes the marker file there and moves that folder onto
 * the name chosen by outputDirFor(). A folder that isOwnOutput() recognises may be replaced by
 * install(). Any other existing name is skipped.
 */
#include "configfile/NvrConfigArchive.h"

#include "configfile/PassPhraseDecryptor.h"
#include "configfile/SafeArchiveExtractor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

namespace {

const QByteArray kGzipMagic = QByteArrayLiteral("\x1f\x8b");
const QByteArray kMarkerText =
    QByteArrayLiteral("Kestrix Tools unpacked this folder from an NVR configuration archive.\n"
                      "Decrypting that archive again replaces the whole folder.\n");
constexpr int kMaxOutputNames = 1000;

// isSymLink() also catches a dangling link, for which exists() is false, so such a name still
// counts as taken.
bool pathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

DecryptResult failure(const QString& error)
{
    qDebug().noquote() << "NVR configuration archive:" << error;
    DecryptResult result;
    result.error = error;
    return result;
}

// Moves the finished staging folder to target, replacing an earlier output of ours there; the old
// folder goes only once the new one is in place.
bool install(QTemporaryDir& staging, const QString& target, QString& error)
{
    QDir dir;
    // The retired name sits beside the staging folder, in the same directory as the target.
    const QString retired = staging.path() + QStringLiteral(".old");
    const bool replacing = pathTaken(target);
    if (replacing && !dir.rename(target, retired)) {
        error = QStringLiteral("cannot move the earlier output %1 aside").arg(target);
        return false;
    }
    // If this rename fails, the earlier output is moved back, so the target is not left missing.
    if (!dir.rename(staging.path(), target)) {
        if (replacing)
            dir.rename(retired, target);
        error = QStringLiteral("cannot create %1").arg(target);
        return false;
    }
    // The staging path now names the installed folder; auto-removal is switched off so the
    // destructor does not try to remove it.
    staging.setAutoRemove(false);
    if (replacing)
        QDir(retired).removeRecursively();
    return true;
}

} // namespace

const QString NvrConfigArchive::kMarkerName = QStringLiteral(".kestrix-tools-output");

NvrConfigArchive::NvrConfigArchive(QByteArray passPhrase) : m_passPhrase(std::move(passPhrase)) {}

QString NvrConfigArchive::outputDirFor(const QString& folder)
{
    // Names run "mnt", "mnt_1", up to "mnt_999". Example: if "mnt" exists without a marker and
    // "mnt_1" is free, the result is "mnt_1".
    for (int n = 0; n < kMaxOutputNames; ++n) {
        const QString dir = folder + (n == 0 ? QStringLiteral("/mnt") : QStringLiteral("/mnt_%1").arg(n));
        if (!pathTaken(dir) || isOwnOutput(dir))
            return dir;
    }
    return {};
}

bool NvrConfigArchive::isOwnOutput(const QString& dir)
{
    const QFileInfo dirInfo(dir);
    const QFileInfo markerInfo(dir + QLatin1Char('/') + kMarkerName);
    // A symbolic link is never treated as our output, even when it points at a folder that carries
    // the marker.
    if (!dirInfo.isDir() || dirInfo.isSymLink() || !markerInfo.isFile() || markerInfo.isSymLink())
        return false;
    QFile marker(markerInfo.filePath());
    // Only the first kMarkerText.size() bytes are compared, so a marker with extra trailing bytes
    // still matches.
    return marker.open(QIODevice::ReadOnly) && marker.read(kMarkerText.size()) == kMarkerText;
}

DecryptResult NvrConfigArchive::extract(const QString& archivePath) const
{
    const QFileInfo info(archivePath);
    QFile file(archivePath);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1").arg(archivePath));
    // The size is checked before readAll(), so an oversized file is never loaded.
    if (file.size() > kMaxArchiveBytes)
        return failure(QStringLiteral("%1 is larger than %2 bytes").arg(archivePath).arg(kMaxArchiveBytes));
    const QByteArray encrypted = file.readAll();
    file.close();

    QByteArray archive;
    // Requiring the gzip prefix tells apart the right key derivation from one whose padding check
    // passed by chance.
    if (!PassPhraseDecryptor::decrypt(encrypted, m_passPhrase, kGzipMagic, archive))
        return failure(
            QStringLiteral("%1 is not an NVR configuration archive, or it is damaged").arg(archivePath));

    const QString folder = info.absolutePath();
    // Staging in the archive's own folder keeps the final rename within one directory. On any
    // early return, QTemporaryDir removes the partial contents.
    QTemporaryDir staging(folder + QStringLiteral("/.kestrix-mnt-XXXXXX"));
    if (!staging.isValid())
        return failure(QStringLiteral("cannot write in %1").arg(folder));
    // Reserving the marker name stops an archive entry from planting its own marker.
    const ExtractReport report = extractTarGz(archive, staging.path(), {kMarkerName});
    if (!report.ok)
        return failure(QStringLiteral("cannot unpack %1: %2").arg(archivePath, report.error));
    // Nothing of the configuration came out: an empty folder is no success.
    if (report.writtenEntries == 0 && !report.refusedEntries.isEmpty()) {
        DecryptResult result =
            failure(QStringLiteral("every entry of %1 was refused as unsafe").arg(archivePath));
        result.refusedEntries = report.refusedEntries;
        return result;
    }

    // The marker goes in before install(), so the folder carries it from the moment it appears
    // under its final name.
    QFile marker(staging.filePath(kMarkerName));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(kMarkerText) != kMarkerText.size() ||
        !marker.flush())
        return failure(QStringLiteral("cannot write in %1").arg(folder));
    marker.close();

    const QString target = outputDirFor(folder);
    if (target.isEmpty())
        return failure(QStringLiteral("no free output folder name in %1").arg(folder));
    QString error;
    if (!install(staging, target, error))
        return failure(error);

    DecryptResult result;
    result.code = DecryptOk;
    result.outputPath = target;
    result.refusedEntries = report.refusedEntries;
    return result;
}
