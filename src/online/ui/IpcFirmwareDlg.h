#pragma once

#include "online/FirmwareListing.h"
#include "online/OnlineSettings.h"

#include <QDialog>
#include <QMap>

class FirmwareCatalogue;
class FirmwareDownloadManage;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QTableWidget;

// The online firmware catalogue: the ".zip" files of the maker's download directory, each with its
// state and a download button that turns into the progress "%1%". Files go to the firmware folder of
// the device kind ("IPC" or "NVR").
class IpcFirmwareDlg final : public QDialog
{
    Q_OBJECT

public:
    enum Column
    {
        NameColumn = 0,
        StateColumn = 1,
        OperationColumn = 2,
    };

    IpcFirmwareDlg(QNetworkAccessManager* network, const OnlineSettings& settings, const QString& kind,
                   QWidget* parent = nullptr);

    QString folder() const { return m_folder; }
    QTableWidget* table() const { return m_table; }
    bool downloading() const;
    void retranslate();

public slots:
    void refresh();
    void downloadRow(int row);
    void reject() override;

signals:
    // A firmware file arrived whole in the folder.
    void firmwareDownloaded(const QString& path);

private:
    void showListing(const FirmwareListing& listing);
    void showRowState(int row);
    void onDownloadFinished(int row, int result, const QString& error);

    QNetworkAccessManager* m_network;
    OnlineSettings m_settings;
    QString m_folder;
    FirmwareCatalogue* m_catalogue;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_close = nullptr;
    QList<FirmwareEntry> m_entries;
    QMap<int, FirmwareDownloadManage*> m_downloads; // row -> running download
};
