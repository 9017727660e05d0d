#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

QString binDir()
{
    return QStringLiteral(KESTRIX_BIN_DIR);
}

QString dataDir()
{
    return QStringLiteral(KESTRIX_TEST_DATA);
}

QString sourceDir()
{
    return QStringLiteral(KESTRIX_SOURCE_DIR);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace TestSupport
