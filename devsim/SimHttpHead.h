#pragma once

#include <QByteArray>
#include <QMap>

// The request line and headers of one HTTP/1.1 request as a simulated device reads them.
struct SimHttpHead
{
    QByteArray method;
    QByteArray target; // "/path?query"
    QByteArray path;
    QByteArray query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    qint64 contentLength = 0;
    bool expectContinue = false;
    bool keepAlive = true;
    int localPort = 0; // the port the connection reached (set by the server, not parsed)
};

namespace SimHttpHeadParser {

constexpr int kMaxHeadBytes = 16 * 1024;
constexpr int kMaxHeaders = 64;

// Parses the head up to and including the blank line (head holds exactly that). Refuses what a
// device would: no request line, a header without a colon, chunked or contradictory lengths.
bool parse(const QByteArray& head, SimHttpHead& out);

} // namespace SimHttpHeadParser
