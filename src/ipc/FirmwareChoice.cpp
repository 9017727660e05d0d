/*
 * Picks a firmware file for each camera by platform. The constructor indexes every file by each
 * part of its name between '.', '_' and '-', lower-cased. platformOfVersion reads the platform
 * from the first digit of the version or from its first field, and fileFor looks that platform up
 * in the index; a single given file is returned for any version.
 */
#include "ipc/FirmwareChoice.h"

#include <QFileInfo>
#include <QRegularExpression>

QStringList FirmwareChoice::splitPaths(const QString& field)
{
    QStringList paths;
    for (const QString& part : field.split(QLatin1Char(';'))) {
        const QString path = part.trimmed();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QString FirmwareChoice::platformOfVersion(const QString& firmwareVersion)
{
    QString text = firmwareVersion.trimmed();
    // Versions are often shown with a leading "V".
    if (text.startsWith(QLatin1Char('V'), Qt::CaseInsensitive))
        text.remove(0, 1);
    if (text.isEmpty())
        return {};
    const QChar first = text.at(0);
    // Example: "V2.1.3" loses its "V", starts with '2' and gives "Ti".
    if (first == QLatin1Char('1') || first == QLatin1Char('2'))
        return QStringLiteral("Ti");
    if (first == QLatin1Char('3'))
        return QStringLiteral("Amba");
    // Only the text before the first '.' is searched for 42 to 47; for example, "H45.1" gives the
    // field "H45", which contains "45", so the result is Hisi3516.
    const QString field = text.section(QLatin1Char('.'), 0, 0);
    for (int code = 42; code <= 47; ++code) {
        if (field.contains(QString::number(code)))
            return QStringLiteral("Hisi3516");
    }
    return {};
}

FirmwareChoice::FirmwareChoice(const QStringList& files) : m_files(files)
{
    static const QRegularExpression separators(QStringLiteral("[._-]"));
    for (const QString& file : files) {
        const QStringList parts = QFileInfo(file).fileName().split(separators, Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            const QString tag = part.toLower();
            // The first file that carries a tag keeps it; later files with the same tag are not
            // indexed under it.
            if (!m_byPlatform.contains(tag))
                m_byPlatform.insert(tag, file);
        }
    }
}

QString FirmwareChoice::fileFor(const QString& firmwareVersion) const
{
    // With one file, even a version whose platform is unknown gets that file.
    if (m_files.size() == 1)
        return m_files.first();
    // The platform is lower-cased to match the index: "Hisi3516" finds a file named
    // "fw_hisi3516.bin", whose parts are "fw", "hisi3516" and "bin".
    const QString platform = platformOfVersion(firmwareVersion).toLower();
    return platform.isEmpty() ? QString() : m_byPlatform.value(platform);
}
