#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The recorder list as a spreadsheet file: the recorder table's column titles in the current language,
// then one line per recorder with the table's texts of the same columns.
namespace NvrListCsv {

// "No.", "Device Name", "Status", "MAC", "IP", "Port", "Http Port", "Netmask", "Gateway", "Model",
// "Version", "Run-up Time".
QStringList header();
// Written in one step; false when it cannot be written.
bool write(const QString& path, const QList<QStringList>& rows);
// "NVR_List_yyyyMMdd_hhmmss.csv" for the given local time.
QString proposedFileName(const QDateTime& now);

} // namespace NvrListCsv
