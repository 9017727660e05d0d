#pragma once

#include <QUrl>

class QNetworkRequest;

// Where the online services live and how they are reached, from "config.cfg" (section "Online").
// The defaults are the maker's servers; a test, a demo or a site with a mirror points them elsewhere.
struct OnlineSettings
{
    QUrl updateServer;   // "/version" is asked here
    QUrl website;        // firmware directory, news pictures, the link of the banner
    QString reachHost;   // resolved once at start to learn whether the network is there
    QString platform;    // platform code sent with the version check
    QString extraCaFile; // one more trusted CA (PEM) besides the system's
    qint64 maxDownloadBytes = 0;
    int stallTimeoutMs = 0;

    static constexpr qint64 kDefaultMaxDownloadBytes = 512LL * 1024 * 1024;
    static constexpr int kDefaultStallTimeoutMs = 30000;

    // Reads "config.cfg" of the program; missing keys take the defaults.
    static OnlineSettings load();
    static OnlineSettings load(const QString& configFile);

    // The one address that replaces both hosts for a run (the CLI's --server).
    void useServer(const QUrl& base);

    QUrl updateUrl(const QString& ownVersion) const;
    QUrl firmwareDirectoryUrl() const;
    QUrl newsUrl(const QString& fileName) const;

    // A request with the program's TLS rules: the peer is always verified (against the system's CAs
    // plus extraCaFile), and redirects are followed only to the same or a safer scheme.
    QNetworkRequest request(const QUrl& url) const;
};

// True for absolute http and https addresses: the only ones the program opens or shows as links.
bool isWebAddress(const QUrl& url);
