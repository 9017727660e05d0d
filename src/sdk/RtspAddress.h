#pragma once

#include <QByteArray>
#include <QString>

// The stream address a camera hands out carries no credentials; FFmpeg takes them only inside the
// address, so they are put there percent-encoded. The result is a secret: never log it.
namespace RtspAddress {

// "rtsp://user:password@host:port/path" from an "rtsp://host[:port]/path" address; empty when the
// address is no plain rtsp address (another scheme, or credentials of its own).
QByteArray withCredentials(const QString& address, const QString& user, const QString& password);

// Removes "user:password@" parts from a text that may quote an address (a library's log line).
QString withoutCredentials(const QString& text);

} // namespace RtspAddress
