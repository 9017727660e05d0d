#pragma once

#include "calculator/ui/DiskChannelForm.h"

#include <QDialog>

class QSpinBox;

// "Add  Channel(s)": how many channels to add and their settings.
class CalculateForDisk_ChannelInfoDlg final : public QDialog
{
    Q_OBJECT

public:
    // rowsPresent: rows already in the channel table, for the 1024-row limit.
    CalculateForDisk_ChannelInfoDlg(int rowsPresent, QWidget* parent = nullptr);

    DiskChannelSettings settings() const;
    int channelCount() const;
    void setChannelCount(int count);
    DiskChannelForm* form() const { return m_form; }

signals:
    void insertTableRowData(bool append);

public slots:
    void pictureQuarityChange();
    void sub_frameSizeChange();
    // OK: refuses a count beyond the table's room (the dialog stays open), else hands the rows over.
    void addChannelData();
    void onStreamTypeChange();
    void slt_RecordType();

private:
    int m_rowsPresent;
    QSpinBox* m_count = nullptr;
    DiskChannelForm* m_form = nullptr;
};
