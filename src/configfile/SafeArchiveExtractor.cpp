#include "configfile/SafeArchiveExtractor.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <sys/stat.h>

namespace {

struct ReadArchiveFree
{
    void operator()(archive* handle) const { archive_read_free(handle); }
};
struct WriteArchiveFree
{
    void operator()(archive* handle) const { archive_write_free(handle); }
};
using ReadArchive = std::unique_ptr<archive, ReadArchiveFree>;
using WriteArchive = std::unique_ptr<archive, WriteArchiveFree>;

// The components of a relative archive path without "." and empty parts, or false when the path
// is absolute or climbs with "..". A path of only "." parts gives an empty list (the folder itself).
bool relativeComponents(const QByteArray& path, QList<QByteArray>& components)
{
    components.clear();
    if (path.startsWith('/'))
        return false;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return false;
        components << part;
    }
    return true;
}

// A symbolic link at entryComponents pointing at target stays inside the folder, whatever the other
// links of the archive are or later become. The kernel follows a target from the folder that holds
// the link, a real folder here (nothing is written through a link), so a leading run of ".." climbs
// real folders only. A ".." after a name climbs out of wherever that name leads, and a name may be a
// link itself: with "x -> .", "x/x/x/../../.." lies three levels above the link. Such targets are
// refused.
bool linkStaysInside(const QList<QByteArray>& entryComponents, const QByteArray& target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    int depth = entryComponents.size() - 1; // the link's own folder
    bool leadingClimb = true;
    for (const QByteArray& part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part != "..") {
            leadingClimb = false;
            continue;
        }
        if (!leadingClimb || --depth < 0)
            return false;
    }
    return true;
}

bool isSymbolicLink(const QByteArray& path)
{
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QString archiveError(archive* handle)
{
    const char* text = archive_error_string(handle);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown archive error");
}

class Extraction
{
public:
    Extraction(const QString& targetDir, const QStringList& reservedNames, const ExtractLimits& limits)
        : m_root(QFile::encodeName(QFileInfo(targetDir).canonicalFilePath())), m_reservedNames(reservedNames),
          m_limits(limits)
    {}

    ExtractReport run(const QByteArray& data)
    {
        if (m_root.isEmpty())
            return fail(QStringLiteral("the target folder does not exist"));
        ReadArchive reader(archive_read_new());
        WriteArchive writer(archive_write_disk_new());
        if (!reader || !writer)
            return fail(QStringLiteral("out of memory"));
        archive_read_support_filter_gzip(reader.get());
        archive_read_support_format_tar(reader.get());
        // Our own checks refuse absolute and climbing names before libarchive sees them; it still
        // refuses to write through a link that an earlier entry planted.
        archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                         ARCHIVE_EXTRACT_SECURE_NODOTDOT);
        if (archive_read_open_memory(reader.get(), data.constData(), static_cast<size_t>(data.size())) !=
            ARCHIVE_OK)
            return fail(archiveError(reader.get()));

        int entries = 0;
        for (;;) {
            archive_entry* entry = nullptr;
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                return fail(archiveError(reader.get()));
            if (++entries > m_limits.maxEntries)
                return fail(
                    QStringLiteral("the archive holds more than %1 entries").arg(m_limits.maxEntries));
            if (!writeEntry(reader.get(), writer.get(), entry))
                return m_report;
        }
        if (archive_write_close(writer.get()) != ARCHIVE_OK)
            return fail(archiveError(writer.get()));
        m_report.ok = true;
        return m_report;
    }

private:
    ExtractReport fail(const QString& error)
    {
        m_report.ok = false;
        m_report.error = error;
        return m_report;
    }

    void refuse(const QByteArray& name, const char* reason)
    {
        qDebug() << "archive entry refused:" << name << reason;
        m_report.refusedEntries << QString::fromLocal8Bit(name);
    }

    // False ends the extraction (m_report says why); a refused entry is skipped and true.
    bool writeEntry(archive* reader, archive* writer, archive_entry* entry)
    {
        const char* rawName = archive_entry_pathname(entry);
        if (!rawName) {
            refuse("?", "name not readable in this locale");
            return true;
        }
        const QByteArray name(rawName);
        QList<QByteArray> components;
        if (!relativeComponents(name, components)) {
            refuse(name, "absolute or climbing path");
            return true;
        }
        if (components.isEmpty())
            return true; // "./": the target folder itself
        if (m_reservedNames.contains(QString::fromLocal8Bit(components.first()))) {
            refuse(name, "reserved name");
            return true;
        }

        if (const char* hardlink = archive_entry_hardlink(entry)) {
            QList<QByteArray> linkComponents;
            if (!relativeComponents(hardlink, linkComponents) || linkComponents.isEmpty()) {
                refuse(name, "hard link leaves the folder");
                return true;
            }
            // A second name for a link would be a link in another folder, where its target leads
            // somewhere else.
            const QByteArray linkPath = inside(linkComponents);
            if (isSymbolicLink(linkPath)) {
                refuse(name, "hard link to a symbolic link");
                return true;
            }
            archive_entry_set_hardlink(entry, linkPath.constData());
        } else {
            switch (archive_entry_filetype(entry)) {
            case AE_IFREG:
            case AE_IFDIR:
                break;
            case AE_IFLNK: {
                const char* target = archive_entry_symlink(entry);
                if (!target || !linkStaysInside(components, target)) {
                    refuse(name, "symbolic link leaves the folder");
                    return true;
                }
                break;
            }
            default:
                refuse(name, "special file");
                return true;
            }
        }

        const qint64 declared = archive_entry_size(entry);
        if (declared > m_limits.maxTotalBytes - m_totalBytes) {
            fail(QStringLiteral("the archive unpacks to more than %1 bytes").arg(m_limits.maxTotalBytes));
            return false;
        }
        archive_entry_set_pathname(entry, inside(components).constData());
        // Permissions as the umask allows; set-id bits from an archive are never wanted here.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        const int header = archive_write_header(writer, entry);
        if (header == ARCHIVE_FATAL) {
            fail(archiveError(writer));
            return false;
        }
        if (header < ARCHIVE_WARN) {
            refuse(name, "cannot be written safely");
            return true;
        }
        if (!copyData(reader, writer))
            return false;
        if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
            fail(archiveError(writer));
            return false;
        }
        ++m_report.writtenEntries;
        return true;
    }

    bool copyData(archive* reader, archive* writer)
    {
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(reader, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                return true;
            if (status < ARCHIVE_WARN) {
                fail(archiveError(reader));
                return false;
            }
            m_totalBytes += static_cast<qint64>(size);
            if (m_totalBytes > m_limits.maxTotalBytes || offset > m_limits.maxTotalBytes) {
                fail(QStringLiteral("the archive unpacks to more than %1 bytes").arg(m_limits.maxTotalBytes));
                return false;
            }
            if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
                fail(archiveError(writer));
                return false;
            }
        }
    }

    QByteArray inside(const QList<QByteArray>& components) const
    {
        QByteArray path = m_root;
        for (const QByteArray& part : components)
            path += '/' + part;
        return path;
    }

    const QByteArray m_root;
    const QStringList m_reservedNames;
    const ExtractLimits m_limits;
    qint64 m_totalBytes = 0;
    ExtractReport m_report;
};

} // namespace

ExtractReport extractTarGz(const QByteArray& data, const QString& targetDir, const QStringList& reservedNames,
                           const ExtractLimits& limits)
{
    return Extraction(targetDir, reservedNames, limits).run(data);
}
