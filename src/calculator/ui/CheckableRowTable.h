#pragma once

#include <QList>
#include <QObject>

class QCheckBox;
class QLabel;
class QTableWidget;

// The check column of a calculator table: column 0 of every row is a check box that decides whether
// the row takes part. Keeps the "checked/total" counter and the "Select All" box in step, and runs
// the deletion of the checked rows with the page's messages.
class CheckableRowTable final : public QObject
{
    Q_OBJECT

public:
    // selectAll may be null (pages without one).
    CheckableRowTable(QTableWidget* table, QCheckBox* selectAll, QLabel* counter, QObject* parent);

    // Appends a row whose check cell is checked; returns its index. Call refresh() once the new rows
    // are filled.
    int appendRow();
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    QList<int> checkedRows() const;
    void setAllChecked(bool checked);

    // No rows -> noRowsMessage; none checked -> noneCheckedMessage; otherwise asks and removes the checked
    // rows. True when rows were removed.
    bool deleteCheckedRows(QWidget* dialogParent, int noRowsMessage, int noneCheckedMessage);
    // Updates the counter and the "Select All" box after rows were added or removed.
    void refresh();

signals:
    // Rows were added, removed, checked or unchecked.
    void rowsChanged();

private:
    QTableWidget* m_table;
    QCheckBox* m_selectAll;
    QLabel* m_counter;
};
