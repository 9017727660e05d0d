// Recorder configuration archives are unpacked from files of unknown origin: whatever the bytes,
// the extraction must not crash, must write nothing beside its target folder, and must leave no
// symbolic link inside it that points out. Input: the gzip-compressed tar archive after decryption,
// and the same bytes as an encrypted file (which takes the header checks and cipher paths).
#include "configfile/PassPhraseDecryptor.h"
#include "configfile/SafeArchiveExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

namespace {

bool pointsInside(const QString& root, const QString& link)
{
    const QString resolved = QDir::cleanPath(QFile::symLinkTarget(link));
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir sandbox;
    static bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));

    QByteArray decrypted;
    PassPhraseDecryptor::decrypt(bytes, "19870315", "\x1f\x8b", decrypted);

    const QString target = sandbox.filePath(QStringLiteral("out"));
    QDir().mkpath(target);
    ExtractLimits limits;
    limits.maxTotalBytes = 8 * 1024 * 1024;
    limits.maxEntries = 2000;
    extractTarGz(bytes, target, {}, limits);

    const QString root = QDir::cleanPath(target);
    if (QDir(sandbox.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) !=
        QStringList{QStringLiteral("out")})
        __builtin_trap();
    QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (QFileInfo(entry).isSymLink() && !pointsInside(root, entry))
            __builtin_trap();
    }
    QDir(target).removeRecursively();
    return 0;
}
