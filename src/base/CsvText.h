#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated text as spreadsheets read and write it (RFC 4180): a field that holds a comma, a
// quote or a line break (a lone carriage return included) is quoted, with inner quotes doubled, so a
// device name such as "Gate, north" stays one field.
namespace CsvText {

// Device names are chosen by whoever controls the device: a cell that begins with "=", "+", "-", "@",
// a tab or a carriage return and goes on would run as a formula in a spreadsheet, so it gets a
// leading "'", which spreadsheets show as text.
QString neutralised(const QString& text);

// The neutralised text, quoted where needed.
QString field(const QString& text);
// The fields joined by commas, ending with CR LF.
QString line(const QStringList& fields);

struct Table
{
    QList<QStringList> rows;
    QList<int> lineNumbers; // line of the file on which each row starts (1-based)
    QString error;          // empty when the whole text parsed
    int errorLine = 0;
};

// Reads CR LF, LF or CR line endings; blank lines are skipped. A quote that is never closed, or text
// straight after a closing quote, stops the reading with an error naming the line.
Table parse(const QString& text);

} // namespace CsvText
