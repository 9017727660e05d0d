#pragma once

#include "configfile/DecryptResult.h"

#include <QByteArray>
#include <QString>

// Recorders export their configuration as a des3-encrypted ("openssl enc" format), gzip-compressed
// tar archive. This unpacks one into the folder "mnt" beside it, in process and without writing
// outside that folder. The output folder carries a marker file, and only a folder with that marker
// is ever replaced: a "mnt" the program did not make stays untouched and the output goes to the
// first free (or own) "mnt_<n>" instead.
class NvrConfigArchive
{
public:
    static constexpr qint64 kMaxArchiveBytes = 64 * 1024 * 1024;
    static const QString kMarkerName;

    explicit NvrConfigArchive(QByteArray passPhrase);

    // code 0 with outputPath = the folder written, or -1 with error (nothing written). refusedEntries
    // names the unsafe entries that were skipped; an archive whose every entry was refused fails.
    DecryptResult extract(const QString& archivePath) const;

    // The folder that extract() writes for an archive in folder (empty when no name is free).
    static QString outputDirFor(const QString& folder);
    // dir is a folder this program unpacked (and may therefore replace).
    static bool isOwnOutput(const QString& dir);

private:
    QByteArray m_passPhrase;
};
