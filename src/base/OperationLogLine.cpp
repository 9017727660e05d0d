/*
 * Builds the texts of one operation-log entry: the time stamp, the line for the day's log file and
 * the line for a saved file, joined by two spaces.
 */
#include "base/OperationLogLine.h"

namespace OperationLogLine {

QString timeStamp(const QDateTime& when)
{
    return when.date().toString(QStringLiteral("yyyy-MM-dd ")) +
           when.time().toString(QStringLiteral("hh:mm:ss"));
}

QString fileLine(const QString& tag, const QString& stamp, const QString& text, const QString& percent)
{
    if (stamp.isEmpty())
        return tag + text + QStringLiteral("  ") + percent;
    // Tag "T", stamp "S", text "X" and percent "P" give "TS  X  P"; tag and stamp are not
    // separated.
    return tag + stamp + QStringLiteral("  ") + text + QStringLiteral("  ") + percent;
}

QString savedLine(const QString& number, const QString& stamp, const QString& text, const QString& percent,
                  bool hasNumberAndTime)
{
    const QString sep = QStringLiteral("  ");
    if (!hasNumberAndTime)
        return text + sep + percent + QStringLiteral("\r\n");
    return number + sep + stamp + sep + text + sep + percent + QStringLiteral("\r\n");
}

} // namespace OperationLogLine
