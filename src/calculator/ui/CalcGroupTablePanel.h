#pragma once

#include <QWidget>

class CheckableRowTable;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

// Common frame of the camera-capacity and recorder-count calculators: a table of row groups (check
// box, ID, page-specific columns, "Number(pcs)" spin box last), "Select All", the row counter, the
// add and delete buttons, and a side column that the page fills.
class CalcGroupTablePanel : public QWidget
{
    Q_OBJECT

public slots:
    void onSelectAllCheckBoxClicked(bool isChecked);
    // The ID cell is a larger target for the row's check than the box itself.
    void oncellClicked(int row, int column);

protected:
    static constexpr int idColumn = 1;

    CalcGroupTablePanel(int columnCount, QWidget* parent);

    // Appends a checked row with its ID and count spin box (0..20000, 5); the page adds its cells.
    int appendGroupRow();
    // Renumbers the IDs 1..n after rows were removed and updates the counter.
    void renumberRows();
    int groupCount(int row) const;
    int rowId(int row) const;
    // Header labels and the texts shared by both pages; pages call it from their retranslate().
    void retranslateFrame(const QStringList& headers, const QString& addText, const QString& deleteText);

    QTableWidget* m_table = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    CheckableRowTable* m_rows = nullptr;
    QVBoxLayout* m_sideLayout = nullptr;

signals:
    // The rows, their checks or their values changed: earlier results no longer hold.
    void inputsChanged();
};
