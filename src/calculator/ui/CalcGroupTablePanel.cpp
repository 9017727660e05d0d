/*
 * Builds the shared frame of the two group calculators. The table has a narrow fixed column 0, the
 * ID in column 1 and a count spin box in the last column. Select All, a row counter and add/delete
 * buttons sit below it, with a side column beside it for the page to fill. CheckableRowTable
 * handles row checks and the counter, while the panel adds the ID and count cells and passes every
 * change on as inputsChanged. Subclasses add rows through appendGroupRow and fill their own
 * columns, then call renumberRows after removing rows.
 */
#include "calculator/ui/CalcGroupTablePanel.h"

#include "base/Language.h"
#include "calculator/CalcArguments.h"
#include "calculator/ui/CheckableRowTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

CalcGroupTablePanel::CalcGroupTablePanel(int columnCount, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    m_table = new QTableWidget(0, columnCount, this);
    m_table->setObjectName(QStringLiteral("calcTable"));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(34);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setMouseTracking(true);
    m_table->setAlternatingRowColors(true);
    // Every column stretches except column 0 and the ID column, which get the fixed widths set
    // just below.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(idColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(0, 36);
    m_table->setColumnWidth(idColumn, 56);

    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("rowCounterLabel"));
    m_addButton = new QPushButton(this);
    m_deleteButton = new QPushButton(this);
    m_rows = new CheckableRowTable(m_table, m_selectAll, m_counter, this);
    // rowsChanged is relayed as inputsChanged. Each spin box change, connected in appendGroupRow,
    // uses the same signal, so one connection covers all input changes.
    connect(m_rows, &CheckableRowTable::rowsChanged, this, &CalcGroupTablePanel::inputsChanged);
    connect(m_selectAll, &QCheckBox::clicked, this, &CalcGroupTablePanel::onSelectAllCheckBoxClicked);
    connect(m_table, &QTableWidget::cellClicked, this, &CalcGroupTablePanel::oncellClicked);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_selectAll);
    bar->addWidget(m_counter);
    bar->addStretch();
    bar->addWidget(m_addButton);
    bar->addWidget(m_deleteButton);
    auto* left = new QVBoxLayout;
    left->addWidget(m_table, 1);
    left->addLayout(bar);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("calcSidePanel"));
    side->setAttribute(Qt::WA_StyledBackground);
    m_sideLayout = new QVBoxLayout(side);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 6);
    layout->addLayout(left, 3);
    layout->addWidget(side, 2);
}

void CalcGroupTablePanel::onSelectAllCheckBoxClicked(bool isChecked)
{
    m_rows->setAllChecked(isChecked);
}

void CalcGroupTablePanel::oncellClicked(int row, int column)
{
    // Only a click in the ID column toggles the row; clicks elsewhere leave the check alone. The
    // new state is the inverse of the current one, so a second click restores it.
    if (column == idColumn)
        m_rows->setChecked(row, !m_rows->isChecked(row));
}

int CalcGroupTablePanel::appendGroupRow()
{
    // appendRow returns the new row's 0-based index, and the ID shown is that index plus 1. For
    // example, the third row has index 2 and shows ID 3.
    const int row = m_rows->appendRow();
    auto* id = new QTableWidgetItem(QString::number(row + 1));
    // The ID item is enabled and selectable but not editable, so the user can't type over it;
    // rowId reads it back as a number.
    id->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    id->setTextAlignment(Qt::AlignCenter);
    m_table->setItem(row, idColumn, id);
    auto* count = new QSpinBox(m_table);
    // The count runs from 0 to CalcArguments::maxGroupCount and starts at 5.
    count->setRange(0, CalcArguments::maxGroupCount);
    count->setValue(5);
    count->setAlignment(Qt::AlignCenter);
    m_table->setCellWidget(row, m_table->columnCount() - 1, count);
    // qOverload picks the int overload of valueChanged. Every change of a count therefore reaches
    // inputsChanged.
    connect(count, qOverload<int>(&QSpinBox::valueChanged), this, &CalcGroupTablePanel::inputsChanged);
    // The counter is refreshed last, after the row's ID and spin box are in place.
    m_rows->refresh();
    return row;
}

void CalcGroupTablePanel::renumberRows()
{
    // Every row needs an ID item here, which appendGroupRow provides. After a removal, row 0..n-1
    // are renumbered 1..n, so IDs never have gaps.
    for (int row = 0; row < m_table->rowCount(); ++row)
        m_table->item(row, idColumn)->setText(QString::number(row + 1));
    m_rows->refresh();
}

int CalcGroupTablePanel::groupCount(int row) const
{
    // qobject_cast yields null when the last cell holds no spin box, and such a row then counts 0
    // groups.
    const auto* count = qobject_cast<QSpinBox*>(m_table->cellWidget(row, m_table->columnCount() - 1));
    return count ? count->value() : 0;
}

int CalcGroupTablePanel::rowId(int row) const
{
    // toInt gives 0 for text that is not a number. The row must have an item in the ID column.
    return m_table->item(row, idColumn)->text().toInt();
}

void CalcGroupTablePanel::retranslateFrame(const QStringList& headers, const QString& addText,
                                           const QString& deleteText)
{
    // Labels go to the columns in order, starting with column 0, so the list must include the
    // check and ID columns.
    m_table->setHorizontalHeaderLabels(headers);
    m_selectAll->setText(langText(20010, QStringLiteral("Select All")));
    m_addButton->setText(addText);
    m_deleteButton->setText(deleteText);
}
