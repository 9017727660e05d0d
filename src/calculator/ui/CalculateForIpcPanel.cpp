/*
 * Builds the recorder panel: a table of recorder rows from CalcGroupTablePanel, each with a model
 * combo over the recorder catalogue and a count, plus primary and secondary rate combos and two
 * result fields. Calculate gathers the checked rows and emits turnCalculateValue, which this panel
 * connects to its own showCalculateCounts. That slot runs CalculatorPlans::cameraCapacity with the
 * chosen rates and shows the camera and channel totals. Adding a row, changing a row's model,
 * choosing a rate or the base panel's inputsChanged all clear the totals, so old results do not
 * stay beside new inputs.
 */
#include "calculator/ui/CalculateForIpcPanel.h"

#include "base/Language.h"
#include "calculator/BitrateTables.h"
#include "calculator/CalculatorPlans.h"
#include "calculator/RecorderCatalogue.h"
#include "calculator/ui/CalcDialogs.h"
#include "calculator/ui/CalcWidgets.h"
#include "calculator/ui/CheckableRowTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

CalculateForIpcPanel::CalculateForIpcPanel(QWidget* parent) : CalcGroupTablePanel(4, parent)
{
    registerCalculatorMetaTypes();
    m_addButton->setObjectName(QStringLiteral("addNvrPushButton"));
    m_deleteButton->setObjectName(QStringLiteral("deleteNvrPushButton"));

    m_primaryRate = CalcWidgets::primaryRateCombo(this);
    m_primaryRate->setObjectName(QStringLiteral("mainBitrateComboBox"));
    m_secondaryRate = CalcWidgets::secondaryRateCombo(this);
    m_secondaryRate->setObjectName(QStringLiteral("subBitrateComboBox"));
    m_calculateButton = new QPushButton(this);
    m_calculateButton->setObjectName(QStringLiteral("calculateAllPushButton"));
    m_channelsOutput = CalcWidgets::resultField(this, QStringLiteral("nvrChannelsLineEdit"));
    m_camerasOutput = CalcWidgets::resultField(this, QStringLiteral("cameraSupportedLineEdit"));
    m_primaryLabel = new QLabel(this);
    m_secondaryLabel = new QLabel(this);
    m_channelsLabel = new QLabel(this);
    m_camerasLabel = new QLabel(this);

    auto* inputs = new QFormLayout;
    inputs->addRow(m_primaryLabel, m_primaryRate);
    inputs->addRow(m_secondaryLabel, m_secondaryRate);
    auto* outputs = new QFormLayout;
    outputs->addRow(m_channelsLabel, m_channelsOutput);
    outputs->addRow(m_camerasLabel, m_camerasOutput);
    m_sideLayout->addLayout(inputs);
    m_sideLayout->addWidget(m_calculateButton);
    m_sideLayout->addSpacing(12);
    m_sideLayout->addLayout(outputs);
    m_sideLayout->addStretch();

    connect(m_addButton, &QPushButton::clicked, this, &CalculateForIpcPanel::on_addNvrPushButton_clicked);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &CalculateForIpcPanel::on_deleteNvrPushButton_clicked);
    connect(m_calculateButton, &QPushButton::clicked, this, &CalculateForIpcPanel::calculateCounts);
    // The panel connects its own signal to its own slot, so Calculate reaches showCalculateCounts
    // through turnCalculateValue, and any other receiver of that signal gets the same records.
    connect(this, &CalculateForIpcPanel::turnCalculateValue, this,
            &CalculateForIpcPanel::showCalculateCounts);
    // activated fires only for the user's choices, not for index changes made in code.
    connect(m_primaryRate, qOverload<int>(&QComboBox::activated), this,
            &CalculateForIpcPanel::onMainBitrateActived);
    connect(m_secondaryRate, qOverload<int>(&QComboBox::activated), this,
            &CalculateForIpcPanel::onSubBitrateActived);
    connect(m_table, &QTableWidget::cellEntered, this, &CalculateForIpcPanel::mycellEntered);
    // Any input change the base panel reports wipes the shown totals.
    connect(this, &CalcGroupTablePanel::inputsChanged, this, &CalculateForIpcPanel::clearOutputs);

    resizeTable();
    retranslate();
}

void CalculateForIpcPanel::retranslate()
{
    retranslateFrame(
        {QString(), langText(100003, QStringLiteral("ID")), langText(100004, QStringLiteral("NVR Type")),
         langText(100005, QStringLiteral("Number(pcs)"))},
        langText(100017, QStringLiteral("Add NVR")), langText(100018, QStringLiteral("Delete NVR")));
    m_primaryLabel->setText(langText(100010, QStringLiteral("Primary Rate:")));
    m_secondaryLabel->setText(langText(100011, QStringLiteral("Second Rate:")));
    m_channelsLabel->setText(langText(100024, QStringLiteral("NVR Channels:")));
    m_camerasLabel->setText(langText(100012, QStringLiteral("Camera Supported(pcs):")));
    m_calculateButton->setText(langText(101004, QStringLiteral("Calculate(ALL)")));
    CalcWidgets::retranslateRatePrompts(m_primaryRate, m_secondaryRate);
}

void CalculateForIpcPanel::resizeTable()
{
    // Only the model and count columns stretch; the other columns keep the resize mode the base
    // panel gave them.
    m_table->horizontalHeader()->setSectionResizeMode(ModelColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(CountColumn, QHeaderView::Stretch);
}

void CalculateForIpcPanel::on_addNvrPushButton_clicked()
{
    const int row = appendGroupRow();
    auto* model = new QComboBox(m_table);
    model->setMaxVisibleItems(7);
    for (const RecorderModel& entry : recorderCatalogue())
        model->addItem(entry.name);
    // New rows cycle through the catalogue. With three models, rows get models 0, 1, 2 and then 0
    // again.
    model->setCurrentIndex(m_nextModel);
    m_nextModel = (m_nextModel + 1) % int(recorderCatalogue().size());
    m_table->setCellWidget(row, ModelColumn, model);
    // Changing the model on any row clears the totals, like every other input.
    connect(model, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CalculateForIpcPanel::clearOutputs);
    clearOutputs();
}

void CalculateForIpcPanel::on_deleteNvrPushButton_clicked()
{
    // IDs are renumbered only when deleteCheckedRows returns true.
    if (m_rows->deleteCheckedRows(this, CalcMsg::NoRecorderToDelete, CalcMsg::NoRecorderChosenToDelete))
        renumberRows();
}

void CalculateForIpcPanel::mycellEntered(int row, int column)
{
    // The tooltip is set only in the ID column and only when the row's combo text names a
    // catalogue model. A model with 16 channels and 80000 kbps shows "name: 16 ch, 80000 kbps".
    const auto* model = qobject_cast<QComboBox*>(m_table->cellWidget(row, ModelColumn));
    const RecorderModel* entry = model ? findRecorderModel(model->currentText()) : nullptr;
    QTableWidgetItem* id = m_table->item(row, IdColumn);
    if (entry && id && column == IdColumn)
        id->setToolTip(QStringLiteral("%1: %2 ch, %3 kbps")
                           .arg(entry->name)
                           .arg(entry->channels)
                           .arg(entry->bandwidthKbps));
}

void CalculateForIpcPanel::onMainBitrateActived(int)
{
    clearOutputs();
}

void CalculateForIpcPanel::onSubBitrateActived(int)
{
    clearOutputs();
}

QList<IPCCalculateTableData> CalculateForIpcPanel::checkedRecords() const
{
    QList<IPCCalculateTableData> records;
    for (int row : m_rows->checkedRows()) {
        const auto* model = qobject_cast<QComboBox*>(m_table->cellWidget(row, ModelColumn));
        // A row without a combo yields an empty model name instead of being skipped.
        records.append({rowId(row), model ? model->currentText() : QString(), groupCount(row)});
    }
    return records;
}

void CalculateForIpcPanel::calculateCounts()
{
    emit turnCalculateValue(checkedRecords());
}

void CalculateForIpcPanel::showCalculateCounts(const QList<IPCCalculateTableData>& ltableData)
{
    // The rates are looked up from the combos' positions, and the table's full row count goes in
    // along with the checked records.
    const auto result = CalculatorPlans::cameraCapacity(
        m_table->rowCount(), ltableData, BitrateTables::primaryRateOfIndex(m_primaryRate->currentIndex()),
        BitrateTables::secondaryRateOfIndex(m_secondaryRate->currentIndex()));
    // On failure the old totals are cleared before the warning, so no result from earlier inputs
    // stays on screen beside it.
    if (!result.ok) {
        clearOutputs();
        CalcDialogs::warn(this, result.message);
        return;
    }
    m_camerasOutput->setText(QString::number(result.cameras));
    m_channelsOutput->setText(QString::number(result.channels));
}

void CalculateForIpcPanel::clearOutputs()
{
    m_camerasOutput->clear();
    m_channelsOutput->clear();
}
