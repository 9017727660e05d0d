#pragma once

#include <QString>
#include <QtGlobal>

// Recorder firmware also comes as a ".zip" holding the image, whose name begins with "ZVFImage_". Only
// that entry is unpacked, into the archive's folder. Archives come from anywhere: an archive with an
// entry named by an absolute path or with a ".." part is refused whole, the unpacked size is bounded
// (the recovery upload cannot describe 4 GiB), and a damaged archive (a CRC that does not match) leaves
// no file behind.
namespace NvrFirmwareArchive {

constexpr const char* kImagePrefix = "ZVFImage_";

enum class Status
{
    Ok,
    NotAnArchive, // cannot be opened as a zip archive
    UnsafeEntry,  // an entry with an absolute path or ".."
    NoImage,      // no "ZVFImage_" entry
    TooLarge,     // the image unpacks to more than the bound
    Damaged,      // read error or CRC mismatch
    WriteFailed
};

struct Result
{
    Status status = Status::NotAnArchive;
    QString imagePath; // with Ok: the unpacked image
    QString detail;    // the entry or the error, for the log
};

Result extractImage(const QString& archivePath, qint64 maxBytes = qint64(4) * 1024 * 1024 * 1024 - 1);
// The text the page shows for a failed extraction.
QString refusalText(const Result& result);

} // namespace NvrFirmwareArchive
