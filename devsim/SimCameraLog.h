#pragma once

#include <QByteArray>
#include <QString>

// The log database a simulated camera hands out: a "log" table of the camera's seven columns filled
// with rows drawn from a seed, or one of the broken files a faulty or hostile camera could send.
struct SimCameraLogSpec
{
    int rows = 200;
    quint32 seed = 1;
    // "" a sound log; "notDatabase", "noTable", "view", "virtual", "textNumbers" or "longDetail".
    QString hostile;
};

namespace SimCameraLog {

constexpr int kMaxRows = 2000000;
// The newest row's time; rows go back from here.
constexpr qint64 kNewestTime = 1765000000;

// The database file's bytes, or empty when SQLite fails.
QByteArray build(const SimCameraLogSpec& spec);

} // namespace SimCameraLog
