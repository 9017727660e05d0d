#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The disk calculator's export: the checked channel rows and the last result of a tab as
// tab-separated UTF-8 text, which spreadsheet programs open directly.
namespace DiskExport {

// The six values a calculation tab produces; -1 until a calculation has set them.
struct Results
{
    qint64 tb = -1;
    qint64 gb = -1;
    qint64 hoursPerDay = -1;
    qint64 months = -1;
    qint64 weeks = -1;
    qint64 days = -1;

    bool complete() const;
};

// "Calculator_For_Disk_yyyyMMdd_hhmmss.xls" for the given local time.
QString defaultFileName(const QDateTime& localTime);

// Header line, one line per row, then the result block with its labels in the current language.
QString buildText(const QStringList& headers, const QList<QStringList>& rows, const Results& results);

// Replaces the file's content with text; false when it cannot be written.
bool writeText(const QString& path, const QString& text);

} // namespace DiskExport
