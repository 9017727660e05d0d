/*
 * Replaces a file in one step with POSIX calls. It creates a hidden, randomly named file in the
 * same folder, gives it an earlier regular file's permission bits, writes and syncs the bytes,
 * then renames it onto the path. Each failure removes the new file and reports the errno text.
 */
#include "base/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {
namespace {

constexpr int kNameAttempts = 64;

bool fail(QString* error, const QString& path, int errorNumber)
{
    if (error)
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    return false;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // The temporary file is ".<name>.<random base-36>" in the same folder, so the rename stays
    // within one filesystem.
    const QByteArray stem = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName());

    // A fresh name that nobody else can have prepared: O_EXCL refuses anything already there, links
    // included.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = stem + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name clash is retried. Any other open error ends the write at once, and 64
        // clashes in a row report EEXIST.
        if (fd < 0 && errno != EEXIST)
            return fail(error, path, errno);
    }
    if (fd < 0)
        return fail(error, path, EEXIST);

    // An earlier regular file keeps its permissions; a link or anything else at the name does not
    // lend its target's.
    struct stat earlier
    {
    };
    // lstat inspects the name itself without following a link. With no earlier file, the mode is
    // 0666 less the umask.
    if (::lstat(target.constData(), &earlier) == 0 && S_ISREG(earlier.st_mode))
        ::fchmod(fd, earlier.st_mode & 0777);

    // fsync puts the bytes on disk before the name can point to them.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        // errno is saved first because close and unlink may overwrite it.
        const int reason = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(error, path, reason);
    }
    if (::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0) {
        const int reason = errno;
        ::unlink(temporary.constData());
        return fail(error, path, reason);
    }
    return true;
}

} // namespace WholeFile
