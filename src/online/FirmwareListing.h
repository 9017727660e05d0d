#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// One ".zip" row of the maker's firmware directory page.
struct FirmwareEntry
{
    QString fileName; // the link's base name: the name the file is saved under
    QString text;     // the link text as the page shows it
    QUrl url;         // absolute, on the page's own host
};

struct FirmwareListing
{
    QList<FirmwareEntry> entries;
    QStringList refused; // links that were not taken, with the reason
};

// Scans the directory page for "<A HREF=...>...</A>" links whose text contains ".zip". A link is
// only taken when it stays on the site's host and scheme and its base name is a plain file name
// (no "..", no slashes or backslashes, no control characters), so a page can never make us write
// outside the firmware folder or fetch from elsewhere.
FirmwareListing parseFirmwareListing(const QByteArray& html, const QUrl& siteRoot);

// A file name that is safe to create inside a folder of ours.
bool isPlainFileName(const QString& name);
