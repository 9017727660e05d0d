/*
 * Builds the recorder-count panel: a table of camera groups, a recorder-model chooser filled from
 * the recorder catalogue, a calculate button, a result field and an assignment view. Calculate
 * emits calculateButtonClick and then sends the checked rows through turnCalculateValue, which is
 * connected back to showCalculateCounts. That slot asks CalculatorPlans::recorderCount for a
 * result and either shows it or warns. Changing the model, a row's rate combos or any base-panel
 * input clears the outputs, so a result that no longer matches the inputs is not left on screen.
 */
#include "calculator/ui/CalculateForNvrPanel.h"

#include "base/Language.h"
#include "calculator/BitrateTables.h"
#include "calculator/CalculatorPlans.h"
#include "calculator/RecorderCatalogue.h"
#include "calculator/ui/CalcDialogs.h"
#include "calculator/ui/CalcWidgets.h"
#include "calculator/ui/CheckableRowTable.h"
#include "calculator/ui/RecorderAssignmentView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

// The base gets 5 columns, one for each Column value from CheckColumn to CountColumn.
CalculateForNvrPanel::CalculateForNvrPanel(QWidget* parent) : CalcGroupTablePanel(5, parent)
{
    registerCalculatorMetaTypes();
    m_addButton->setObjectName(QStringLiteral("addIpcPushButton"));
    m_deleteButton->setObjectName(QStringLiteral("deleteIpcPushButton"));

    m_model = new QComboBox(this);
    m_model->setObjectName(QStringLiteral("selectNvrComboBox"));
    m_model->setMaxVisibleItems(7);
    for (const RecorderModel& entry : recorderCatalogue())
        m_model->addItem(entry.name);
    m_calculateButton = new QPushButton(this);
    m_calculateButton->setObjectName(QStringLiteral("calculateAllPushButton"));
    m_recordersOutput = CalcWidgets::resultField(this, QStringLiteral("needNvrLineEdit"));
    m_modelLabel = new QLabel(this);
    m_recordersLabel = new QLabel(this);
    m_solution = new RecorderAssignmentView(this);

    auto* inputs = new QFormLayout;
    inputs->addRow(m_modelLabel, m_model);
    auto* outputs = new QFormLayout;
    outputs->addRow(m_recordersLabel, m_recordersOutput);
    m_sideLayout->addLayout(inputs);
    m_sideLayout->addWidget(m_calculateButton);
    m_sideLayout->addLayout(outputs);
    // Stretch factor 1 gives the assignment view the spare height of the side column.
    m_sideLayout->addWidget(m_solution, 1);

    connect(m_addButton, &QPushButton::clicked, this, &CalculateForNvrPanel::on_addIpcPushButton_clicked);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &CalculateForNvrPanel::on_deleteIpcPushButton_clicked);
    connect(m_calculateButton, &QPushButton::clicked, this, &CalculateForNvrPanel::calculateCounts);
    // Because this is a same-thread signal-to-own-slot connection, showCalculateCounts runs inside
    // the emit, and any other listener of turnCalculateValue receives the same rows.
    connect(this, &CalculateForNvrPanel::turnCalculateValue, this,
            &CalculateForNvrPanel::showCalculateCounts);
    // The recorder count depends on the chosen model, so a model change blanks the old result.
    connect(m_model, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CalculateForNvrPanel::clearOutputs);
    connect(m_table, &QTableWidget::cellEntered, this, &CalculateForNvrPanel::mycellEntered);
    connect(this, &CalcGroupTablePanel::inputsChanged, this, &CalculateForNvrPanel::clearOutputs);
    // This is a signal-to-signal connection: each inputsChanged from the base is forwarded as
    // ContentresizeTable.
    connect(this, &CalcGroupTablePanel::inputsChanged, this, &CalculateForNvrPanel::ContentresizeTable);

    resizeTable();
    retranslate();
}

void CalculateForNvrPanel::retranslate()
{
    const QString rateHeader = langText(101006, QStringLiteral("Bitrate(kbps)"));
    // The header texts follow the Column order; the empty first text belongs to the check column.
    retranslateFrame(
        {QString(), langText(100003, QStringLiteral("ID")), langText(100010, QStringLiteral("Primary Rate:")),
         langText(100011, QStringLiteral("Second Rate:")), langText(100005, QStringLiteral("Number(pcs)"))},
        langText(101014, QStringLiteral("Add IPC")), langText(101015, QStringLiteral("Delete IPC")));
    m_table->horizontalHeaderItem(PrimaryColumn)->setToolTip(rateHeader);
    m_table->horizontalHeaderItem(SecondaryColumn)->setToolTip(rateHeader);
    m_modelLabel->setText(langText(101002, QStringLiteral("Select NVR:")));
    m_recordersLabel->setText(langText(101005, QStringLiteral("Need NVR Device(s)(pcs):")));
    m_calculateButton->setText(langText(101004, QStringLiteral("Calculate(ALL)")));
    // Each row owns its own pair of rate combos, so their prompts are retranslated row by row.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        CalcWidgets::retranslateRatePrompts(
            qobject_cast<QComboBox*>(m_table->cellWidget(row, PrimaryColumn)),
            qobject_cast<QComboBox*>(m_table->cellWidget(row, SecondaryColumn)));
    }
    m_solution->retranslate();
}

void CalculateForNvrPanel::resizeTable()
{
    // Only the three data columns stretch; the check and ID columns keep their default resize
    // mode.
    for (int column : {PrimaryColumn, SecondaryColumn, CountColumn})
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

void CalculateForNvrPanel::on_addIpcPushButton_clicked()
{
    // The base appends the row with its check, ID and count cells; this page adds the two rate
    // combos.
    const int row = appendGroupRow();
    QComboBox* primary = CalcWidgets::primaryRateCombo(m_table);
    QComboBox* secondary = CalcWidgets::secondaryRateCombo(m_table);
    m_table->setCellWidget(row, PrimaryColumn, primary);
    m_table->setCellWidget(row, SecondaryColumn, secondary);
    // A rate change in any row invalidates the shown result, just as a model change does.
    connect(primary, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CalculateForNvrPanel::clearOutputs);
    connect(secondary, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CalculateForNvrPanel::clearOutputs);
}

void CalculateForNvrPanel::on_deleteIpcPushButton_clicked()
{
    // Rows are renumbered only when something was actually removed; a warning or a cancelled
    // confirmation leaves the IDs as they are.
    if (m_rows->deleteCheckedRows(this, CalcMsg::NoCameraToDelete, CalcMsg::NoCameraChosenToDelete))
        renumberRows();
}

void CalculateForNvrPanel::mycellEntered(int row, int column)
{
    const auto* primary = qobject_cast<QComboBox*>(m_table->cellWidget(row, PrimaryColumn));
    const auto* secondary = qobject_cast<QComboBox*>(m_table->cellWidget(row, SecondaryColumn));
    QTableWidgetItem* id = m_table->item(row, IdColumn);
    // Only hovering the ID cell of a fully built row sets a tooltip.
    if (!primary || !secondary || !id || column != IdColumn)
        return;
    // A negative lookup result counts as 0. For example, primary 4096 plus secondary 512 with a
    // count of 3 gives the tooltip "4608 kbps x 3".
    const int rate = qMax(BitrateTables::primaryRateOfIndex(primary->currentIndex()), 0) +
                     qMax(BitrateTables::secondaryRateOfIndex(secondary->currentIndex()), 0);
    id->setToolTip(QStringLiteral("%1 kbps x %2").arg(rate).arg(groupCount(row)));
}

QList<TableData> CalculateForNvrPanel::checkedRecords() const
{
    QList<TableData> records;
    // checkedRows yields indices in ascending order, so the records follow table order.
    for (int row : m_rows->checkedRows()) {
        const auto* primary = qobject_cast<QComboBox*>(m_table->cellWidget(row, PrimaryColumn));
        const auto* secondary = qobject_cast<QComboBox*>(m_table->cellWidget(row, SecondaryColumn));
        // A missing combo is read as index -1 and passed to the lookup unchanged; unlike the
        // tooltip, no clamping is applied here.
        records.append({rowId(row), BitrateTables::primaryRateOfIndex(primary ? primary->currentIndex() : -1),
                        BitrateTables::secondaryRateOfIndex(secondary ? secondary->currentIndex() : -1),
                        groupCount(row)});
    }
    return records;
}

void CalculateForNvrPanel::calculateCounts()
{
    emit calculateButtonClick();
    emit turnCalculateValue(checkedRecords());
}

void CalculateForNvrPanel::showCalculateCounts(const QList<TableData>& ltableData)
{
    // onLoading is always emitted, but afterCalculate is reached only on success; a failed plan
    // returns before it.
    emit onLoading();
    const auto result =
        CalculatorPlans::recorderCount(m_table->rowCount(), ltableData, m_model->currentText());
    if (!result.ok) {
        clearOutputs();
        CalcDialogs::warn(this, result.message);
        return;
    }
    m_recordersOutput->setText(QString::number(result.recorders));
    m_solution->showSolution(result, m_model->currentText());
    showCalculateSolution();
    emit afterCalculate();
}

void CalculateForNvrPanel::showCalculateSolution()
{
    m_solution->scrollToTop();
    // The scroll bar is allowed only when the view holds at least one block.
    ScrollbarCtrl(m_solution->blockCount() > 0);
}

void CalculateForNvrPanel::ScrollbarCtrl(bool bShow)
{
    m_solution->setVerticalScrollBarPolicy(bShow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void CalculateForNvrPanel::clearOutputs()
{
    m_recordersOutput->clear();
    m_solution->clearSolution();
    // Blanking also hides the assignment view's scroll bar until the next successful calculation.
    ScrollbarCtrl(false);
}
