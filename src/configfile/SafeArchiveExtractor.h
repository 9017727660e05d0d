#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Unpacks a gzip-compressed tar archive held in memory into a folder, writing nothing outside it:
// entries with absolute paths or ".." components, links that point outside the folder or climb
// with ".." after a name (which may itself be a link), hard links to symbolic links, paths that lead
// through a link, and special files (devices, pipes) are refused and skipped. Archives come
// from devices and files users picked up somewhere, so their names and sizes are not trusted.
struct ExtractLimits
{
    qint64 maxTotalBytes = qint64(1) << 30; // against archives that unpack to fill the disk
    int maxEntries = 100000;
};

struct ExtractReport
{
    bool ok = false;
    int writtenEntries = 0;
    QStringList refusedEntries; // as named in the archive
    QString error;              // why ok is false
};

// targetDir must exist. Top-level names listed in reservedNames are refused too (the caller keeps
// files of its own there). On failure the folder may hold part of the archive: extract into a
// folder of your own and drop it when ok is false.
ExtractReport extractTarGz(const QByteArray& data, const QString& targetDir,
                           const QStringList& reservedNames = {}, const ExtractLimits& limits = {});
