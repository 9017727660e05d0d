#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Which firmware file each camera gets when several are given: the camera's platform follows from its
// firmware version text, and each file's platform from the parts of its name.
class FirmwareChoice
{
public:
    // Splits the ";"-separated list of the path field; empty parts are dropped, paths stay whole.
    static QStringList splitPaths(const QString& field);
    // "Ti", "Amba", "Hisi3516" or empty.
    static QString platformOfVersion(const QString& firmwareVersion);

    explicit FirmwareChoice(const QStringList& files);
    // The file for a camera with this firmware version; a single file serves every camera; empty when
    // no file carries the camera's platform.
    QString fileFor(const QString& firmwareVersion) const;

private:
    QStringList m_files;
    QMap<QString, QString> m_byPlatform; // lower-cased platform tag -> path
};
