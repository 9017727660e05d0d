#pragma once

#include "online/ToolsVersion.h"

#include <QMetaType>
#include <QString>
#include <QUrl>

// The fields of the update server's answer, carried by sig_newCmsVersion.
struct CmsInfo
{
    int updateState = 0;
    QString softversion;
    QUrl url;            // only http(s), otherwise empty
    QString description; // plain text, shown as the update time
};
Q_DECLARE_METATYPE(CmsInfo)

struct VersionAnswer
{
    bool newer = false; // the server offers a version greater than our own
    CmsInfo info;
};

// Reads the answer of "/version": anything but status 200 with a JSON object, a non-zero
// "updateState" and a valid "softversion" greater than ownVersion offers nothing.
VersionAnswer parseVersionAnswer(int httpStatus, const QByteArray& body, const ToolsVersion& ownVersion);
