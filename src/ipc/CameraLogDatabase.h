#pragma once

#include "CameraLogQuery.h"

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;

// A log database downloaded from a camera. The file comes from the network, so it is opened read-only
// and immutable, in SQLite's defensive mode with schema code untrusted, and only an ordinary table
// named "log" is read; a file that is no database, lacks that table or holds broken rows gives an error
// text instead of rows.
class CameraLogDatabase
{
public:
    CameraLogDatabase();
    ~CameraLogDatabase();
    CameraLogDatabase(const CameraLogDatabase&) = delete;
    CameraLogDatabase& operator=(const CameraLogDatabase&) = delete;

    // False with error() set when the file cannot serve as a log.
    bool open(const QString& path);
    bool isOpen() const { return m_db != nullptr; }
    void close();
    QString error() const { return m_error; }

    // The number of rows the filter matches (offset and count aside), or -1.
    qint64 count(const CameraLogQuery& query);
    // The rows of one page; false with error() set on failure.
    bool select(const CameraLogQuery& query, QVector<CameraLogRow>& rows);
    // Every row of the filter from its offset on, newest first, without holding them all; stops when
    // the callback returns false. False with error() set on failure.
    bool forEach(const CameraLogQuery& query, const std::function<bool(const CameraLogRow&)>& visit);
    // The oldest and newest time and the number of rows of the whole log; false on failure.
    bool span(qint32& oldest, qint32& newest, qint64& rows);

private:
    bool run(const CameraLogStatement& statement, const std::function<bool(struct sqlite3_stmt*)>& onRow);
    bool fail(const QString& what);

    sqlite3* m_db = nullptr;
    QString m_error;
};
