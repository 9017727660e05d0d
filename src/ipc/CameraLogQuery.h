#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The filter of one page of a camera's log and the statements that read it. Every value goes to SQLite
// as a bound parameter: the statement text is one of twelve fixed strings.
struct CameraLogQuery
{
    qint32 startTime = 0; // seconds since 1970-01-01 UTC
    qint32 endTime = 0;   // a time range applies only when start < end
    qint32 mainType = 0;  // 0 all, 1..4 the main types
    qint32 subType = 10;  // 10 all sub types, otherwise the sub-type code
    qint32 offset = 0;    // index of the first row wanted
    qint32 count = 40;    // rows wanted
};

constexpr int kCameraLogPageRows = 40;
constexpr int kCameraLogAllSubTypes = 10;

// One row of the log, each text cut to the width of its field (the bytes before the NUL of a 32-, 64-
// and 256-byte field), never in the middle of a UTF-8 sequence.
struct CameraLogRow
{
    static constexpr int kUserBytes = 31;
    static constexpr int kIpBytes = 63;
    static constexpr int kDetailBytes = 255;

    qint32 time = 0;
    qint32 mainType = 0;
    qint32 subType = 0;
    qint32 param = 0;
    QString user;
    QString ip;
    QString detail;

    bool operator==(const CameraLogRow& other) const;
};

struct CameraLogStatement
{
    QByteArray sql;
    QVector<qint32> values; // bound to ?1, ?2, ... in order
};

namespace CameraLogStatements {

CameraLogStatement select(const CameraLogQuery& query);
CameraLogStatement count(const CameraLogQuery& query);

// The UTF-8 text cut to at most maxBytes bytes at a character boundary.
QString bounded(const QByteArray& utf8, int maxBytes);

} // namespace CameraLogStatements
