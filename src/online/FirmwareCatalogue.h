#pragma once

#include "online/BoundedGet.h"
#include "online/FirmwareListing.h"
#include "online/OnlineSettings.h"

#include <QObject>

class QHostInfo;
class QNetworkAccessManager;

// Reads the maker's firmware directory: first the reachability look-up, then the directory page.
class FirmwareCatalogue final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxPageBytes = 4LL * 1024 * 1024;

    FirmwareCatalogue(QNetworkAccessManager* network, const OnlineSettings& settings,
                      QObject* parent = nullptr);

    void refresh();

    // "Kestrix Tools Files/<kind> Firmwares" in the program's folder for written files, made when missing.
    static QString firmwareFolder(const QString& kind);

signals:
    void listed(const FirmwareListing& listing);
    // offline: the look-up failed ("Network is not available."); otherwise error says what failed.
    void failed(bool offline, const QString& error);

private:
    void onLookupHost(const QHostInfo& host);

    OnlineSettings m_settings;
    BoundedGet* m_get;
};
