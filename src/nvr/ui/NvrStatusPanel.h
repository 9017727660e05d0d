#pragma once

#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/status/NvrStatusQuery.h"

#include <QHash>
#include <QModelIndex>
#include <QSet>
#include <QThreadPool>
#include <QWidget>
#include <functional>

class DeviceTable;
class QPushButton;
class QTableWidget;

// The recorder status page: whether each recorder takes our login, how long it has been running and
// how many of its cameras are connected; the cameras of the recorders asked last in the lower table.
// Each query runs as an SDKThread on the page's own bounded pool, which is drained before the page goes.
class NvrStatusPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxParallelQueries = 8;

    explicit NvrStatusPanel(QWidget* parent = nullptr,
                            NvrStatusLibraries& libraries = NvrStatusLibraries::system());
    ~NvrStatusPanel() override;

    DeviceTable* table() const { return m_table; }
    QTableWidget* cameraTable() const { return m_cameras; }
    void setCredentials(const QString& user, const QString& password);
    void setClientPort(int port) { m_clientPort = port; }
    // Replaces the modal warning (tests, scripted screenshots): title, text.
    void setMessageSink(std::function<void(const QString&, const QString&)> sink)
    {
        m_sink = std::move(sink);
    }
    int running() const { return m_running.size(); }
    void retranslate();

public slots:
    void on_batchButton_clicked();
    void nvrTableItemClicked(const QModelIndex& index);
    void queryRecorder(const QString& mac);
    void updateNVRStatus(const QString& target, const QString& status);
    void clearNVRStatus();
    void updateUptime(const QString& target, const QString& uptime);
    void getStatusFinish(const QString& target);
    void insertCamera(const QString& target, const NvrCameraEntry& camera);
    void logMessage(const QString& text);
    void slot_updateActivateStatu(const QString& sMac, int activateStatu);
    void insertItem(const ZvNvrCtrl& nvrCtrl);
    void updateItem(const ZvNvrCtrl& nvrCtrl);
    void deleteItem(const QString& mac);
    void deleteAllItem();
    void searchItem(const QString& strToSearch);
    void sortByColumn(int section);

signals:
    void LogMessage(const QString& text, bool failure);
    void statusFinished();

private:
    bool credentialsMissing();
    void start(const QStringList& macs);
    QString macOfAddress(const QString& address) const;

    NvrStatusLibraries& m_libraries;
    DeviceTable* m_table = nullptr;
    QTableWidget* m_cameras = nullptr;
    QPushButton* m_batchButton = nullptr;
    QThreadPool m_pool;
    QHash<QString, ZvNvrCtrl> m_recorders; // by MAC
    QSet<QString> m_running;               // addresses being asked
    QHash<QString, QString> m_status;      // by MAC: what the last query found
    QHash<QString, QString> m_uptime;
    QString m_user;
    QString m_password;
    int m_clientPort = kNvrClientPort;
    std::function<void(const QString&, const QString&)> m_sink;
};
