/*
 * Implements the check-column helper. Column 0 items carry the check state, and refresh recounts
 * them, writes "checked/total" into the counter, updates Select All and emits rowsChanged. Bulk
 * operations block the table's signals and call refresh once afterwards, while a single user
 * toggle arrives through itemChanged.
 */
#include "calculator/ui/CheckableRowTable.h"

#include "calculator/CalcMessages.h"
#include "calculator/ui/CalcDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

CheckableRowTable::CheckableRowTable(QTableWidget* table, QCheckBox* selectAll, QLabel* counter,
                                     QObject* parent)
    : QObject(parent), m_table(table), m_selectAll(selectAll), m_counter(counter)
{
    // Edits in other columns do not change the count, so only check-cell changes trigger a
    // refresh.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0)
            refresh();
    });
    // This sets the counter right away, for example "0/0" for an empty table.
    refresh();
}

int CheckableRowTable::appendRow()
{
    const int row = m_table->rowCount();
    {
        // One refresh for the finished row instead of one per cell.
        const QSignalBlocker blocker(m_table);
        m_table->insertRow(row);
        auto* check = new QTableWidgetItem;
        // Without ItemIsEditable the cell has no editable text; only the box can be toggled.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Checked);
        m_table->setItem(row, 0, check);
    }
    return row;
}

bool CheckableRowTable::isChecked(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

void CheckableRowTable::setChecked(int row, bool checked)
{
    if (QTableWidgetItem* item = m_table->item(row, 0))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<int> CheckableRowTable::checkedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (isChecked(row))
            rows << row;
    }
    return rows;
}

void CheckableRowTable::setAllChecked(bool checked)
{
    {
        const QSignalBlocker blocker(m_table);
        // setChecked on each row would otherwise emit itemChanged and refresh once per row;
        // refresh runs once after the block ends instead.
        for (int row = 0; row < m_table->rowCount(); ++row)
            setChecked(row, checked);
    }
    m_table->viewport()->update();
    refresh();
}

bool CheckableRowTable::deleteCheckedRows(QWidget* dialogParent, int noRowsMessage, int noneCheckedMessage)
{
    if (m_table->rowCount() == 0) {
        CalcDialogs::warn(dialogParent, noRowsMessage);
        return false;
    }
    // A table with rows but none checked gets the second message, not the first.
    QList<int> rows = checkedRows();
    if (rows.isEmpty()) {
        CalcDialogs::warn(dialogParent, noneCheckedMessage);
        return false;
    }
    if (!CalcDialogs::confirmDeletion(dialogParent))
        return false;
    // Removing from the highest index down keeps the lower indices valid. With rows 1 and 3
    // checked, removing 1 first would shift the old row 3 to 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    {
        const QSignalBlocker blocker(m_table);
        for (int row : rows)
            m_table->removeRow(row);
    }
    refresh();
    return true;
}

void CheckableRowTable::refresh()
{
    const int total = m_table->rowCount();
    const int checked = checkedRows().size();
    m_counter->setText(QStringLiteral("%1/%2").arg(checked).arg(total));
    if (m_selectAll) {
        const QSignalBlocker blocker(m_selectAll);
        // The box is ticked only when the table is non-empty and every row is checked. The blocker
        // keeps this programmatic change from emitting the box's own signals.
        m_selectAll->setChecked(total > 0 && checked == total);
    }
    emit rowsChanged();
}
