#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The camera list as a spreadsheet file: a header of column titles in the current language, then one
// line per camera with the table's texts of the same columns.
namespace CameraListCsv {

// "No.", "Device Name", "Status", "MAC", "IP", "Port", "Netmask", "Gateway", "Model", "Version", "SN",
// "Hardware Version".
QStringList header();

// The whole file text for the given rows (each in header order).
QString text(const QList<QStringList>& rows);

// Writes the file in one step (a crash or a full disk leaves any previous file whole).
// Returns false when it cannot be written.
bool write(const QString& path, const QList<QStringList>& rows);

// "IPC_List_yyyyMMdd_hhmmss.csv" for the given local time.
QString proposedFileName(const QDateTime& now);

} // namespace CameraListCsv
