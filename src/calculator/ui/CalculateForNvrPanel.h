#pragma once

#include "calculator/CalculatorTypes.h"
#include "calculator/ui/CalcGroupTablePanel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class RecorderAssignmentView;

// Recorder-count calculator: groups of identical cameras, how many recorders of the chosen model they
// need, and which cameras go on which recorder.
class CalculateForNvrPanel final : public CalcGroupTablePanel
{
    Q_OBJECT

public:
    enum Column
    {
        CheckColumn = 0,
        IdColumn = 1,
        PrimaryColumn = 2,
        SecondaryColumn = 3,
        CountColumn = 4
    };

    explicit CalculateForNvrPanel(QWidget* parent = nullptr);

    void retranslate();

signals:
    void ContentresizeTable();
    void afterCalculate();
    void calculateButtonClick();
    void turnCalculateValue(const QList<TableData>& rows);
    void onLoading();

public slots:
    void showCalculateCounts(const QList<TableData>& ltableData);
    void showCalculateSolution();
    void resizeTable();
    void mycellEntered(int row, int column);
    // "Calculate(ALL)": hands the checked rows on to showCalculateCounts.
    void calculateCounts();
    void ScrollbarCtrl(bool bShow);
    void on_deleteIpcPushButton_clicked();
    void on_addIpcPushButton_clicked();

private:
    QList<TableData> checkedRecords() const;
    void clearOutputs();

    QComboBox* m_model = nullptr;
    QPushButton* m_calculateButton = nullptr;
    QLineEdit* m_recordersOutput = nullptr;
    QLabel* m_modelLabel = nullptr;
    QLabel* m_recordersLabel = nullptr;
    RecorderAssignmentView* m_solution = nullptr;
};
