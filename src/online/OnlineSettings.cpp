/*
 * Reads the online settings from the INI file's "Online" group and derives every server address
 * and request from them. All addresses come from updateServer or website through withPath, so a
 * mirror set by useServer moves them all; request() gives each address the same TLS and redirect
 * rules.
 */
#include "online/OnlineSettings.h"

#include "base/AppPaths.h"

#include <QFile>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace {

constexpr int kMaxRedirects = 5;

QUrl withPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

OnlineSettings OnlineSettings::load()
{
    return load(AppPaths::filePath(QStringLiteral("config.cfg")));
}

OnlineSettings OnlineSettings::load(const QString& configFile)
{
    QSettings file(configFile, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Online"));
    OnlineSettings settings;
    settings.updateServer = QUrl(
        file.value(QStringLiteral("UPDATESERVER"), QStringLiteral("https://update.kestrix.com")).toString());
    settings.website =
        QUrl(file.value(QStringLiteral("WEBSITE"), QStringLiteral("https://www.kestrix.com")).toString());
    settings.reachHost =
        file.value(QStringLiteral("REACHHOST"), QStringLiteral("www.kestrix.com")).toString();
    // Tests and sites without internet switch the online start off.
    if (qEnvironmentVariableIsSet("KESTRIX_OFFLINE"))
        settings.reachHost.clear();
    settings.platform = file.value(QStringLiteral("PLATFORM"), QStringLiteral("linux")).toString();
    settings.extraCaFile = file.value(QStringLiteral("CAFILE")).toString();
    settings.maxDownloadBytes =
        file.value(QStringLiteral("MAXDOWNLOADBYTES"), kDefaultMaxDownloadBytes).toLongLong();
    settings.stallTimeoutMs = file.value(QStringLiteral("STALLTIMEOUTMS"), kDefaultStallTimeoutMs).toInt();
    // A missing, zero, negative or non-numeric value falls back to the default, since toLongLong
    // and toInt give 0 for text that is not a number.
    if (settings.maxDownloadBytes <= 0)
        settings.maxDownloadBytes = kDefaultMaxDownloadBytes;
    if (settings.stallTimeoutMs <= 0)
        settings.stallTimeoutMs = kDefaultStallTimeoutMs;
    return settings;
}

void OnlineSettings::useServer(const QUrl& base)
{
    updateServer = base;
    website = base;
    // Also moves the start-up probe to the mirror's host, even after KESTRIX_OFFLINE had cleared
    // it.
    reachHost = base.host();
}

QUrl OnlineSettings::updateUrl(const QString& ownVersion) const
{
    QUrl url = withPath(updateServer, QStringLiteral("/version"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), platform);
    query.addQueryItem(QStringLiteral("softversion"), ownVersion);
    query.addQueryItem(QStringLiteral("apptype"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("AIType"), QStringLiteral("0"));
    url.setQuery(query);
    return url;
}

QUrl OnlineSettings::firmwareDirectoryUrl() const
{
    return withPath(website, QStringLiteral("/DownloadFile/Firmware/"));
}

QUrl OnlineSettings::newsUrl(const QString& fileName) const
{
    return withPath(website, QStringLiteral("/kestrix_tool/newsPictures/") + fileName);
}

QNetworkRequest OnlineSettings::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    // With this policy an https address is never redirected to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaFile.isEmpty()) {
        // The extra certificates are added to the default list, not put in its place; a file with
        // no PEM certificates adds none.
        QList<QSslCertificate> cas = tls.caCertificates();
        cas += QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
        tls.setCaCertificates(cas);
    }
    request.setSslConfiguration(tls);
    return request;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An empty host fails too, so http:foo is not a web address.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
