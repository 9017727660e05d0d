/*
 * Parses an HTTP/1.x request head into a SimHttpHead. It checks the size and the closing blank
 * line, then validates the request line and splits the target into path and query. Each header
 * line is then read into the map, with Content-Length, Expect and Connection also copied into
 * their own fields. Any malformed part makes it return false.
 */
#include "SimHttpHead.h"

#include <QList>

bool SimHttpHeadParser::parse(const QByteArray& head, SimHttpHead& out)
{
    // A head over 16 KiB is refused, and so is one that lacks the closing blank line.
    if (head.size() > kMaxHeadBytes || !head.endsWith("\r\n\r\n"))
        return false;
    // Drops the final CRLFCRLF and splits on LF only; the CR left at each line's end is removed by
    // trimmed() further down.
    const QList<QByteArray> lines = head.left(head.size() - 4).split('\n');
    // Allows one request line plus at most kMaxHeaders header lines, so 66 lines are refused.
    if (lines.isEmpty() || lines.size() > kMaxHeaders + 1)
        return false;
    const QList<QByteArray> request = lines.first().trimmed().split(' ');
    if (request.size() != 3 || request[0].isEmpty() || !request[1].startsWith('/') ||
        !request[2].startsWith("HTTP/1."))
        return false;
    // The reset comes only after the request line passes, so an earlier refusal leaves out
    // untouched, while a bad header further on leaves it partly filled.
    out = SimHttpHead{};
    out.method = request[0];
    out.target = request[1];
    const int question = out.target.indexOf('?');
    out.path = question < 0 ? out.target : out.target.left(question);
    out.query = question < 0 ? QByteArray() : out.target.mid(question + 1);
    // Keep-alive starts on only for HTTP/1.1; a Connection header can still change it.
    out.keepAlive = request[2] == "HTTP/1.1";
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        // A colon at index 0 means an empty name. An empty line between headers also lands here
        // and refuses the head.
        if (colon <= 0)
            return false;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // headers already holds a name from an earlier line, so a repeated Content-Length
            // passes only when it equals the first one.
            if (!ok || length < 0 || (out.headers.contains(name) && length != out.contentLength))
                return false;
            out.contentLength = length;
        } else if (name == "transfer-encoding") {
            // Any Transfer-Encoding, chunked or not, refuses the head.
            return false;
        } else if (name == "expect") {
            out.expectContinue = value.compare("100-continue", Qt::CaseInsensitive) == 0;
        } else if (name == "connection") {
            if (value.compare("close", Qt::CaseInsensitive) == 0)
                out.keepAlive = false;
            else if (value.compare("keep-alive", Qt::CaseInsensitive) == 0)
                out.keepAlive = true;
        }
        // For other repeated headers, the last value wins in the map.
        out.headers.insert(name, value);
    }
    return true;
}
