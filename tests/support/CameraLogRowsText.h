#pragma once

#include "ipc/CameraLogQuery.h"

#include <QStringList>

// Log rows in the sqlite3 program's list form, "time|main|sub|param|user|ip|detail", so the rows read
// by the program compare with the program's output line by line.
inline QStringList cameraLogRowsText(const QVector<CameraLogRow>& rows)
{
    QStringList lines;
    for (const CameraLogRow& row : rows)
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(row.time)
                     .arg(row.mainType)
                     .arg(row.subType)
                     .arg(row.param)
                     .arg(row.user, row.ip, row.detail);
    return lines;
}
