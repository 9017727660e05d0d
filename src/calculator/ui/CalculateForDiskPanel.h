#pragma once

#include "calculator/DiskExport.h"
#include "calculator/ui/DiskChannelForm.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class CalculateForDisk_ChannelInfoDlg;
class CalculateForDisk_EditChannel;
class CalculateForDisk_SpaceGiven;
class CalculateForDisk_TimeGiven;
class CheckableRowTable;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

// Disk calculator: the channels of a recording system, one table row per recorded stream, and two
// tabs that answer how long a disk lasts or how much disk a period needs; the result can be exported.
class CalculateForDiskPanel final : public QWidget
{
    Q_OBJECT

public:
    enum Tab
    {
        SpaceGivenTab = 0,
        TimeGivenTab = 1
    };

    // Asks where to save the export: (parent, title, proposed path, filter) -> path, empty to cancel.
    using SaveFileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    explicit CalculateForDiskPanel(QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    CalculateForDisk_SpaceGiven* spaceGivenTab() const { return m_spaceGiven; }
    CalculateForDisk_TimeGiven* timeGivenTab() const { return m_timeGiven; }
    QTabWidget* tabs() const { return m_tabs; }
    // Appends channelCount channels with these settings (two rows each for "Primary+Secondary");
    // false when the table has no room for them.
    bool appendChannels(const DiskChannelSettings& settings, int channelCount);
    // The stored result of a tab (-1 values until its calculation succeeded).
    const DiskExport::Results& results(int tab) const;
    void setSaveFileChooser(SaveFileChooser chooser);

signals:
    void calculateAllTimeSignal(int rowCount, QTableWidget* table);
    void calculateAllSpaceSignal(int rowCount, QTableWidget* table);
    void language_changed();
    void sig_clearCalculateResult();

public slots:
    void showAddChannel();
    void insertRowData(bool append);
    void deleteRow();
    void editRow();
    void updateRowData(int row);
    void updateRowsData();
    void calculateAllTime();
    void calculateAllSpace();
    void on_deleteAllPushButton_clicked();
    // The export text: headers, the checked rows and the current tab's stored result.
    QString slt_ExportCalculateInfo() const;
    void slt_ExportCalculateResult();

private:
    void copyRowData(const QList<int>& rows);
    void applySettings(int row, const DiskChannelSettings& settings, bool withName);
    void retranslate();
    QStringList rowLabels() const;

    QTableWidget* m_table = nullptr;
    CheckableRowTable* m_rows = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_modifyButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_deleteAllButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QTabWidget* m_tabs = nullptr;
    CalculateForDisk_SpaceGiven* m_spaceGiven = nullptr;
    CalculateForDisk_TimeGiven* m_timeGiven = nullptr;
    QPointer<CalculateForDisk_ChannelInfoDlg> m_addDialog;
    QPointer<CalculateForDisk_EditChannel> m_editDialog;
    DiskExport::Results m_results[2];
    SaveFileChooser m_chooseSaveFile;
};
