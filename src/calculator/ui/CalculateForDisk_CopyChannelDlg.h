#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;

// "Copy  Channel": chooses the rows that receive the configuration being edited.
class CalculateForDisk_CopyChannelDlg final : public QDialog
{
    Q_OBJECT

public:
    // One entry per table row, in row order.
    CalculateForDisk_CopyChannelDlg(const QStringList& channels, QWidget* parent = nullptr);

    void setChosen(int row, bool chosen);

signals:
    void updateCopyRowData(const QList<int>& rows);

public slots:
    // OK: refuses an empty choice (the dialog stays open), else hands the chosen rows over.
    void updateTableRowData();
    void selectAll(int state);
    void checkSelectAll();

private:
    QListWidget* m_channels = nullptr;
    QCheckBox* m_selectAll = nullptr;
};
