/*
 * Builds the debug line from a zero-padded local-time stamp and the message. A run of 49 '='
 * follows the message directly and a newline ends it. zvPrint sends that line to qDebug without
 * quoting.
 */
#include "base/DebugPrint.h"

#include <QDateTime>
#include <QDebug>

QString zvPrintLine(const QString& message)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp =
        QString::asprintf("%4d-%02d-%02d %02d:%02d:%02d", now.date().year(), now.date().month(),
                          now.date().day(), now.time().hour(), now.time().minute(), now.time().second());
    return QStringLiteral("Kestrix Tools PRINT %1  %2").arg(stamp, message) + QString(49, QLatin1Char('=')) +
           QLatin1Char('\n');
}

void zvPrint(const QString& message)
{
    qDebug().noquote() << zvPrintLine(message);
}
