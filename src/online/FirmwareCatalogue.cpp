/*
 * Lists the firmware directory in two steps. refresh resolves the configured reach host, and only
 * when that yields an address does the BoundedGet fetch the directory page. Its body is parsed
 * against the directory URL and sent out with listed. A failed look-up is reported with offline
 * set, a failed fetch without it.
 */
#include "online/FirmwareCatalogue.h"

#include "base/AppPaths.h"

#include <QDebug>
#include <QDir>
#include <QHostInfo>

FirmwareCatalogue::FirmwareCatalogue(QNetworkAccessManager* network, const OnlineSettings& settings,
                                     QObject* parent)
    : QObject(parent), m_settings(settings), m_get(new BoundedGet(network, m_settings, kMaxPageBytes))
{
    // The BoundedGet is built without a parent, so it is reparented here to be deleted with this
    // object.
    m_get->setParent(this);
    connect(m_get, &BoundedGet::finished, this, [this](const BoundedGet::Result& result) {
        if (!result.ok()) {
            emit failed(false, result.error);
            return;
        }
        emit listed(parseFirmwareListing(result.body, m_settings.firmwareDirectoryUrl()));
    });
}

void FirmwareCatalogue::refresh()
{
    QHostInfo::lookupHost(m_settings.reachHost, this, &FirmwareCatalogue::onLookupHost);
}

void FirmwareCatalogue::onLookupHost(const QHostInfo& host)
{
    if (host.error() != QHostInfo::NoError || host.addresses().isEmpty()) {
        qDebug() << "Lookup failed:" << host.errorString();
        emit failed(true, host.errorString());
        return;
    }
    m_get->start(m_settings.firmwareDirectoryUrl());
}

QString FirmwareCatalogue::firmwareFolder(const QString& kind)
{
    QString folder = AppPaths::filePath(QStringLiteral("Kestrix Tools Files/%1 Firmwares").arg(kind));
    if (!QDir().mkpath(folder))
        qDebug() << QStringLiteral("mkpath(%1) failed!").arg(folder);
    return folder;
}
