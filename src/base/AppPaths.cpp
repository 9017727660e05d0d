/*
 * Resolves directories from the executable's location. When "../share/kestrix-tools" exists next
 * to it, the program counts as installed and read-only data comes from there; otherwise it comes
 * from the program directory.
 */
#include "base/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

namespace {

QString installedDataDir()
{
    return QDir::cleanPath(programDir() + QStringLiteral("/../share/kestrix-tools"));
}

} // namespace

bool isInstalled()
{
    return QFileInfo(installedDataDir()).isDir();
}

QString dataDir()
{
    return isInstalled() ? installedDataDir() : programDir();
}

QString writableDir()
{
    // A non-empty KESTRIX_HOME always wins and is created if missing.
    const QString overrideDir = qEnvironmentVariable("KESTRIX_HOME");
    if (!overrideDir.isEmpty()) {
        QDir().mkpath(overrideDir);
        return overrideDir;
    }
    const QString dir = programDir();
    // Otherwise the program directory is used only when it is not installed and is writable; in
    // every other case the per-user AppDataLocation is created and returned.
    if (!isInstalled() && QFileInfo(dir).isWritable())
        return dir;
    QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(perUser);
    return perUser;
}

QString filePath(const QString& relativeName)
{
    // For example, filePath("setting.cfg") gives "<writable dir>/setting.cfg".
    return writableDir() + QLatin1Char('/') + relativeName;
}

} // namespace AppPaths
