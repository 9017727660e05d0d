#pragma once

#include <QByteArray>
#include <QString>

// One decoded picture of a camera's live stream, for scripts and support tickets.
namespace CameraSnapshot {

enum class Result
{
    Ok,
    LoginFailed, // lastError says why
    PlayFailed,  // the stream did not open
    NoPicture    // opened, but no picture came in time
};

struct Outcome
{
    Result result = Result::PlayFailed;
    int lastError = 0;
    QByteArray rgb; // RGB24, rows without padding
    int width = 0;
    int height = 0;
};

// Logs in through the camera library (which must be set up), plays stream 0 (main) or 1 (sub) until
// the first picture or timeoutMs, and stops.
Outcome take(const QString& address, int port, const QString& user, const QByteArray& password, int stream,
             int timeoutMs);

} // namespace CameraSnapshot
