/*
 * Keeps one instance per user and key by holding an exclusive flock on a lock file in a private
 * folder. The constructor only picks the path from runtimeDir. tryAcquire opens and locks the file
 * and keeps the descriptor open, and the destructor's close releases the lock.
 */
#include "base/InstanceGuard.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real folder (not a link) of this user that no one else may read, write or enter.
bool isPrivateDir(const QString& path)
{
    struct stat info
    {
    };
    // lstat checks the name itself, so a link to a private folder fails, as does any folder with
    // group or other permission bits set.
    return !path.isEmpty() && QDir::isAbsolutePath(path) &&
           ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

} // namespace

QString InstanceGuard::runtimeDir()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateDir(runtime))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString own = cache + QStringLiteral("/kestrix-tools");
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateDir(own) ? own : QString();
}

InstanceGuard::InstanceGuard(const QString& key)
{
    const QString dir = runtimeDir();
    if (!dir.isEmpty())
        m_path = dir + QStringLiteral("/%1.lock").arg(key);
}

InstanceGuard::~InstanceGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceGuard::tryAcquire()
{
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty()) {
        qWarning() << "InstanceGuard: no private runtime folder; more than one instance may run";
        return true;
    }
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB returns at once when another process holds the lock, so a second start is refused
    // rather than made to wait.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
