/*
 * Declares a group-table panel whose rows hold a recorder model and a count. Primary and secondary
 * bitrate choosers feed two result fields, one for channels and one for cameras. checkedRecords
 * gathers the checked rows as IPCCalculateTableData, and the turnCalculateValue signal and the
 * showCalculateCounts slot carry that same list type.
 */
#pragma once

#include "calculator/CalculatorTypes.h"
#include "calculator/ui/CalcGroupTablePanel.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// Camera-capacity calculator: groups of identical recorders, and how many cameras of one primary +
// secondary bitrate they take together.
class CalculateForIpcPanel final : public CalcGroupTablePanel
{
    Q_OBJECT

public:
    // These are the table's column indices. CheckColumn has to stay 0, because CheckableRowTable
    // always treats column 0 as the check column.
    enum Column
    {
        CheckColumn = 0,
        IdColumn = 1,
        ModelColumn = 2,
        CountColumn = 3
    };

    explicit CalculateForIpcPanel(QWidget* parent = nullptr);

    void retranslate();

signals:
    void turnCalculateValue(const QList<IPCCalculateTableData>& rows);

public slots:
    void resizeTable();
    // "Calculate(ALL)": hands the checked rows on to showCalculateCounts.
    void calculateCounts();
    void mycellEntered(int row, int column);
    void showCalculateCounts(const QList<IPCCalculateTableData>& ltableData);
    void on_deleteNvrPushButton_clicked();
    void on_addNvrPushButton_clicked();
    void onMainBitrateActived(int index);
    void onSubBitrateActived(int index);

private:
    QList<IPCCalculateTableData> checkedRecords() const;
    void clearOutputs();

    QComboBox* m_primaryRate = nullptr;
    QComboBox* m_secondaryRate = nullptr;
    QPushButton* m_calculateButton = nullptr;
    QLineEdit* m_channelsOutput = nullptr;
    QLineEdit* m_camerasOutput = nullptr;
    QLabel* m_primaryLabel = nullptr;
    QLabel* m_secondaryLabel = nullptr;
    QLabel* m_channelsLabel = nullptr;
    QLabel* m_camerasLabel = nullptr;
    int m_nextModel = 0;
};
