/*
 * Unpacks the firmware image from a ".zip" through minizip's unzip API. extractImage() first walks
 * every entry, refusing the whole archive on an unsafe name, and remembers the first entry whose
 * base name carries the image prefix, checking its declared size. It then returns to that entry
 * and unpacks it beside the archive through unpackCurrent(). The bound is checked again while
 * reading, and the output is written through QSaveFile so that a failed read leaves no file.
 * refusalText() turns a failed Result into the text the page shows.
 */
#include "nvr/upgrade/NvrFirmwareArchive.h"

#include "base/Language.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <unzip.h>
#include <vector>

namespace NvrFirmwareArchive {

namespace {

// The deleter for the archive handle, so every return from extractImage() closes the archive.
struct ZipCloser
{
    void operator()(void* handle) const { unzClose(handle); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// An entry is refused when it starts with "/" or "\", has ":" as its second character (as in
// "C:x"), or has a ".." part once "\" is read as "/". For example, "fw\..\x" splits into fw, .., x
// and is refused, while "a..b" is not.
bool unsafeName(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return true;
    const QStringList parts =
        QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// Builds a failed Result; imagePath stays empty.
Result fail(Status status, const QString& detail)
{
    Result result;
    result.status = status;
    result.detail = detail;
    return result;
}

// Unpacks the current entry into target; the file appears only when the entry unpacked whole and its
// CRC matched.
Result unpackCurrent(unzFile zip, const QString& entry, const QString& target, qint64 maxBytes)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return fail(Status::Damaged, entry);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so every
    // early return below discards the partial output.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        unzCloseCurrentFile(zip);
        return fail(Status::WriteFailed, out.errorString());
    }
    std::vector<char> buffer(std::size_t(256) * 1024);
    qint64 total = 0;
    for (;;) {
        const int read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            unzCloseCurrentFile(zip);
            return fail(Status::Damaged, entry);
        }
        if (read == 0)
            break;
        total += read;
        // The running total is checked against the bound even though the declared size was already
        // checked, because the bytes actually read can differ from what the archive declares.
        if (total > maxBytes) {
            unzCloseCurrentFile(zip);
            return fail(Status::TooLarge, entry);
        }
        if (out.write(buffer.data(), read) != read) {
            unzCloseCurrentFile(zip);
            return fail(Status::WriteFailed, out.errorString());
        }
    }
    // Closing the entry after reading it whole is where minizip reports a CRC mismatch, so
    // commit() happens only after that check passes.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        return fail(Status::Damaged, entry);
    if (!out.commit())
        return fail(Status::WriteFailed, out.errorString());
    Result result;
    result.status = Status::Ok;
    result.imagePath = target;
    result.detail = entry;
    return result;
}

} // namespace

Result extractImage(const QString& archivePath, qint64 maxBytes)
{
    // The path is encoded with the local file-name encoding for the C API.
    ZipHandle zip(unzOpen64(QFile::encodeName(archivePath).constData()));
    if (!zip)
        return fail(Status::NotAnArchive, archivePath);
    // Look at every name first: one hostile entry refuses the archive before anything is written.
    QString imageEntry;
    int status = unzGoToFirstFile(zip.get());
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        // The name buffer is zero-filled and one byte shorter is passed, so a name at the limit
        // still ends in a zero.
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return fail(Status::Damaged, archivePath);
        const QString entry = QString::fromUtf8(name);
        if (unsafeName(entry))
            return fail(Status::UnsafeEntry, entry);
        const QString base = entry.section(QLatin1Char('/'), -1);
        // Only the first entry whose base name starts with the prefix is taken, but the loop goes
        // on so that every later name is still checked for safety.
        if (imageEntry.isEmpty() && base.startsWith(QLatin1String(kImagePrefix))) {
            if (info.uncompressed_size > quint64(maxBytes))
                return fail(Status::TooLarge, entry);
            imageEntry = entry;
        }
        status = unzGoToNextFile(zip.get());
    }
    // A walk that ends for any reason other than the end of the list means the central directory
    // could not be read.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return fail(Status::Damaged, archivePath);
    if (imageEntry.isEmpty())
        return fail(Status::NoImage, archivePath);
    // Moves back to the chosen entry by its exact name; 1 asks for a case-sensitive match.
    if (unzLocateFile(zip.get(), imageEntry.toUtf8().constData(), 1) != UNZ_OK)
        return fail(Status::Damaged, imageEntry);
    // The image is written under its base name in the archive's folder. For example, "/dl/fw.zip"
    // with the entry "pkg/ZVFImage_a.bin" writes "/dl/ZVFImage_a.bin", replacing any file of that
    // name.
    const QString target =
        QFileInfo(archivePath).absoluteDir().filePath(imageEntry.section(QLatin1Char('/'), -1));
    return unpackCurrent(zip.get(), imageEntry, target, maxBytes);
}

// Only an unsafe entry gets its own text, which names the entry; every other failure shares one
// generic text.
QString refusalText(const Result& result)
{
    if (result.status == Status::UnsafeEntry)
        return langText(991020, QStringLiteral("The archive holds an entry outside its folder (%1); it was "
                                               "not unpacked."))
            .arg(result.detail);
    return langText(104008, QStringLiteral("Failed to unzip file."));
}

} // namespace NvrFirmwareArchive
