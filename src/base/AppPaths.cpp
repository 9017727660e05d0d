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

QString writableDir()
{
    const QString overrideDir = qEnvironmentVariable("KESTRIX_HOME");
    if (!overrideDir.isEmpty()) {
        QDir().mkpath(overrideDir);
        return overrideDir;
    }
    const QString dir = programDir();
    if (QFileInfo(dir).isWritable())
        return dir;
    QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(perUser);
    return perUser;
}

QString filePath(const QString& relativeName)
{
    return writableDir() + QLatin1Char('/') + relativeName;
}

} // namespace AppPaths
