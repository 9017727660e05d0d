/*
 * Splits camera CGI text replies into key and value pairs, and pulls the two numbers out of the
 * fisheye mode reply.
 */
#include "InfReply.h"

#include <QRegularExpression>

QMap<QString, QString> InfReply::parse(const QByteArray& body)
{
    QMap<QString, QString> values;
    int start = 0;
    // Using <= runs the loop once more after a trailing "\r\n", and once for an empty body; that
    // empty line is one part and is skipped. For "a=1\r\nb=2": end=3 gives "a=1", start=5; end=-1
    // becomes 8, giving "b=2"; start=10 ends the loop.
    while (start <= body.size()) {
        int end = body.indexOf("\r\n", start);
        if (end < 0)
            end = body.size();
        const QList<QByteArray> parts = body.mid(start, end - start).split('=');
        if (parts.size() == 2)
            values.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
        start = end + 2;
    }
    return values;
}

bool InfReply::parseFisheyeMode(const QByteArray& body, int& mount, int& display)
{
    static const QRegularExpression pattern(QStringLiteral("fishmount=(\\d+)\\r\\nfishdisplay=(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(body));
    if (!match.hasMatch())
        return false;
    bool mountOk = false;
    bool displayOk = false;
    mount = match.captured(1).toInt(&mountOk);
    display = match.captured(2).toInt(&displayOk);
    return mountOk && displayOk;
}
