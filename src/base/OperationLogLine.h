#pragma once

#include <QDateTime>
#include <QString>

// The operation log of a device page writes each entry to the table and, in the logging build, to the
// day's log file; both use these texts.
namespace OperationLogLine {

// "yyyy-MM-dd hh:mm:ss": the date with its trailing space, then the time.
QString timeStamp(const QDateTime& when);

// tag + stamp + two spaces + text + two spaces + percent, or tag + text + two spaces + percent when
// the entry has no time stamp (empty stamp).
QString fileLine(const QString& tag, const QString& stamp, const QString& text, const QString& percent);

// One line of a saved log file: the four columns joined by two spaces, or only the text and the
// result when the number and time columns do not exist; each line ends with CR LF.
QString savedLine(const QString& number, const QString& stamp, const QString& text, const QString& percent,
                  bool hasNumberAndTime);

} // namespace OperationLogLine
