#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Replies of the camera CGI in "format=inf": lines separated by "\r\n", each a key, "=" and a value.
namespace InfReply {

// A line that does not split into exactly two parts at "=" is skipped.
QMap<QString, QString> parse(const QByteArray& body);

// The fisheye mode reply "fishmount=<n>\r\nfishdisplay=<n>"; false when it does not match.
bool parseFisheyeMode(const QByteArray& body, int& mount, int& display);

} // namespace InfReply
