#pragma once

#include "calculator/ui/DiskChannelForm.h"

#include <QDialog>

// "Modify Channel Information": new settings for the checked rows, or a copy of them to other rows.
class CalculateForDisk_EditChannel final : public QDialog
{
    Q_OBJECT

public:
    // shown: the settings the dialog starts with (the first checked row); checkedRows: the rows that OK
    // rewrites; channels: one label per table row for the copy dialog.
    CalculateForDisk_EditChannel(const DiskChannelSettings& shown, const QList<int>& checkedRows,
                                 const QStringList& channels, QWidget* parent = nullptr);

    DiskChannelSettings settings() const;
    bool nameEdited() const;
    DiskChannelForm* form() const { return m_form; }

signals:
    void updateTableRow(int row);
    void updateTableRows();
    // The edited configuration goes to these rows.
    void copyTableRows(const QList<int>& rows);

public slots:
    void imageQualityChange();
    void onStreamTypeChange();
    // OK: rewrites the one checked row or every checked row.
    void updateTableRowData();
    // "Copy": asks for the destination rows.
    void copyTableRowData();
    void updateCopyRowData(const QList<int>& rowlist);
    void slt_RecordType();

private:
    DiskChannelForm* m_form = nullptr;
    QList<int> m_checkedRows;
    QStringList m_channels;
};
