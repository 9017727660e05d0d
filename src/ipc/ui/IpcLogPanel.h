#pragma once

#include "ipc/CameraFileFetch.h"
#include "ipc/CameraLogBrowser.h"
#include "widgets/ui/MessageTipBox.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class IpcDeviceLists;
class IpcDeviceTable;
class IpcPageHost;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The log page: one camera picked in the page's own table; its log pulled, filtered and paged; its
// log, configuration or a named file saved for support. The camera work runs on a worker thread; the
// log itself is read by the core browser.
class IpcLogPanel : public QWidget
{
    Q_OBJECT

public:
    IpcLogPanel(IpcPageHost& host, IpcDeviceLists* lists, QWidget* parent = nullptr);
    // Waits for a camera action still running: its worker uses the page's login.
    ~IpcLogPanel() override;

    IpcDeviceTable* table() const { return m_table; }
    const CameraLogBrowser& browser() const { return m_browser; }
    QString pageLabel() const;
    int logRowCount() const;
    QString logCell(int row, int column) const;
    // Model codes of the platforms that hand out files besides the model endings (product data).
    void setPlatformModelCodes(const QStringList& codes) { m_modelCodes = codes; }
    // The folder the action folders ("TempFiles", "LogFiles", ...) go under.
    void setBaseDir(const QString& dir) { m_baseDir = dir; }
    bool busy() const { return m_busy; }
    // The camera the actions work on, as a click on its row picks it.
    void selectCamera(const QString& mac) { m_selectedMac = mac; }
    // Replaces the modal boxes (tests): returns whether the user confirmed.
    using Asker = std::function<bool(MessageTipBox::Kind, const QString& title, const QString& text)>;
    void setAsker(Asker asker) { m_ask = std::move(asker); }
    // Replaces opening the file manager on a saved file (tests).
    void setFolderOpener(std::function<bool(const QString&)> opener) { m_showInFolder = std::move(opener); }
    // Writes every row of the current filter to path as CSV; false (with a message shown) on failure.
    bool exportCsvTo(const QString& path);

    void retranslate();

signals:
    void decryptFileRequested();
    // A camera action ended (its message, if any, was shown).
    void actionFinished();

public slots:
    void OnBtnRefreshLog();
    void OnBtnSearchlog();
    void OnBtnGo();
    void OnBtnNext();
    void OnBtnPre();
    void OnSelchangeComboMaintype(int index);
    void OnBtnDownloadLog();
    void OnBtnDownloadCfg();
    void OnBtnDownloadCustom();
    void onDecryptionBtnClicked();
    void onExportCsvClicked();

private:
    enum class Action
    {
        Refresh,
        DownloadLog,
        DownloadConfig,
        DownloadCustom
    };
    struct Target
    {
        QString mac;
        QString address;
        int port = 80;
        QString model;
    };
    struct Outcome
    {
        int handle = -1;
        int lastError = 0;
        bool folderMade = false;
        bool supported = true;
        int result = -1;
    };

    // The paging buttons act only while the picked camera still has its row.
    bool rowSelected() const;
    bool selectedTarget(Target& target);
    void start(Action action, int fileType = 0, const QString& remotePath = QString());
    void finish(Action action, const Target& target, const QString& path, const Outcome& outcome);
    void showBrowserPage(bool shown);
    void setBusy(bool busy);
    void warn(int id, const char* text);
    void prompt(int id, const char* text);
    bool ask(MessageTipBox::Kind kind, const QString& text);

    IpcPageHost& m_host;
    IpcDeviceTable* m_table = nullptr;
    QTableWidget* m_view = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QComboBox* m_mainType = nullptr;
    QComboBox* m_subType = nullptr;
    QLineEdit* m_pageEdit = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_summary = nullptr;
    QList<QPushButton*> m_actionButtons;
    QHash<QString, QPushButton*> m_buttons;
    CameraLogBrowser m_browser;
    CameraFileFetch m_files;
    QString m_selectedMac;
    QStringList m_modelCodes;
    QString m_baseDir;
    bool m_busy = false;
    Asker m_ask;
    std::function<bool(const QString&)> m_showInFolder;
};
