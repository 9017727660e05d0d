/*
 * Runs the disk calculator page: a channel table with add, modify, delete, delete-all and export
 * buttons, above two tabs. One tab computes record time from a given disk, and the other computes
 * disk space from a given time. A tab asks for the channels through a signal, and the panel
 * answers with the row count and the table. Each result a tab reports is stored per tab in
 * m_results. Every change to the rows emits sig_clearCalculateResult, so stale results are
 * blanked. Export writes the checked rows together with the current tab's stored result.
 */
#include "calculator/ui/CalculateForDiskPanel.h"

#include "base/Language.h"
#include "calculator/DiskFormulas.h"
#include "calculator/ui/CalcDialogs.h"
#include "calculator/ui/CalculateForDisk_ChannelInfoDlg.h"
#include "calculator/ui/CalculateForDisk_EditChannel.h"
#include "calculator/ui/CalculateForDisk_SpaceGiven.h"
#include "calculator/ui/CalculateForDisk_TimeGiven.h"
#include "calculator/ui/CheckableRowTable.h"
#include "calculator/ui/DiskChannelTable.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

CalculateForDiskPanel::CalculateForDiskPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    // Choosing the export file goes through a replaceable function, by default the Qt save dialog.
    // setSaveFileChooser swaps it, so export can run without showing a dialog.
    m_chooseSaveFile = [](QWidget* parent, const QString& title, const QString& proposed,
                          const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };

    m_table = new QTableWidget(0, DiskChannelTable::ColumnCount, this);
    m_table->setObjectName(QStringLiteral("channelTableWidget"));
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(DiskChannelTable::CheckColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(DiskChannelTable::CheckColumn, 36);
    // The stream type and frame size columns fit their contents, and the other columns share the
    // remaining width.
    for (int column : {DiskChannelTable::StreamTypeColumn, DiskChannelTable::FrameSizeColumn})
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    // This helper creates a named button and connects its click to a slot of this panel.
    auto button = [this](const char* name, void (CalculateForDiskPanel::*slot)()) {
        auto* created = new QPushButton(this);
        created->setObjectName(QString::fromLatin1(name));
        connect(created, &QPushButton::clicked, this, slot);
        return created;
    };
    m_addButton = button("addPushButton", &CalculateForDiskPanel::showAddChannel);
    m_modifyButton = button("modifyPushButton", &CalculateForDiskPanel::editRow);
    m_deleteButton = button("deletePushButton", &CalculateForDiskPanel::deleteRow);
    m_deleteAllButton = button("deleteAllPushButton", &CalculateForDiskPanel::on_deleteAllPushButton_clicked);
    m_exportButton = button("exportPushButton", &CalculateForDiskPanel::slt_ExportCalculateResult);
    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("rowCounterLabel"));
    m_rows = new CheckableRowTable(m_table, m_selectAll, m_counter, this);
    // Select All goes straight to CheckableRowTable::setAllChecked, with no slot of the panel in
    // between.
    connect(m_selectAll, &QCheckBox::clicked, m_rows, &CheckableRowTable::setAllChecked);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("calculateTabWidget"));
    m_spaceGiven = new CalculateForDisk_SpaceGiven(m_tabs);
    m_timeGiven = new CalculateForDisk_TimeGiven(m_tabs);
    m_tabs->addTab(m_spaceGiven, QString());
    m_tabs->addTab(m_timeGiven, QString());

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_selectAll);
    bar->addWidget(m_counter);
    bar->addStretch();
    for (QPushButton* each : {m_addButton, m_modifyButton, m_deleteButton, m_deleteAllButton, m_exportButton})
        bar->addWidget(each);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 6);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_tabs);

    // The round trip works in four steps: the tab asks, the panel emits the row count and table,
    // and the tab reads the channels only at that moment. The tab therefore always calculates from
    // the table as it is then.
    connect(m_spaceGiven, &CalculateForDisk_SpaceGiven::calculateTimeSignal, this,
            &CalculateForDiskPanel::calculateAllTime);
    connect(this, &CalculateForDiskPanel::calculateAllTimeSignal, m_spaceGiven,
            &CalculateForDisk_SpaceGiven::calculateTimeByHardDisk);
    connect(m_timeGiven, &CalculateForDisk_TimeGiven::calculateDiskSignal, this,
            &CalculateForDiskPanel::calculateAllSpace);
    connect(this, &CalculateForDiskPanel::calculateAllSpaceSignal, m_timeGiven,
            &CalculateForDisk_TimeGiven::calculateHardDiskByTime);
    const std::pair<DiskCalculationTab*, int> tabs[] = {{m_spaceGiven, SpaceGivenTab},
                                                        {m_timeGiven, TimeGivenTab}};
    for (const auto& [tab, index] : tabs) {
        // The lambda keeps a pointer to this tab's slot in the member array m_results. The slot
        // lives as long as the panel, and the connection ends with the panel or the tab.
        DiskExport::Results* stored = &m_results[index];
        connect(tab, &DiskCalculationTab::calculateResult, this,
                [stored](qint64 tb, qint64 gb, qint64 hours, qint64 months, qint64 weeks, qint64 days) {
                    *stored = {tb, gb, hours, months, weeks, days};
                });
        // resultCleared resets that tab's stored result to a default Results, so an export no
        // longer finds the old numbers.
        connect(tab, &DiskCalculationTab::resultCleared, this, [stored] { *stored = {}; });
        connect(this, &CalculateForDiskPanel::language_changed, tab, &DiskCalculationTab::retranslate);
    }
    // A result holds only for the rows it was computed from: changing rows blanks it.
    connect(this, &CalculateForDiskPanel::sig_clearCalculateResult, m_spaceGiven,
            &CalculateForDisk_SpaceGiven::clearSpaceResult);
    connect(this, &CalculateForDiskPanel::sig_clearCalculateResult, m_timeGiven,
            &CalculateForDisk_TimeGiven::clearTimeResult);
    connect(this, &CalculateForDiskPanel::language_changed, this, &CalculateForDiskPanel::retranslate);

    // Sets all texts once at construction; later language changes arrive through language_changed.
    retranslate();
}

void CalculateForDiskPanel::retranslate()
{
    m_table->setHorizontalHeaderLabels(DiskChannelTable::headers());
    for (int row = 0; row < m_table->rowCount(); ++row)
        DiskChannelTable::retranslateRow(m_table, row);
    m_tabs->setTabText(SpaceGivenTab, langText(103006, QStringLiteral("Disk Space Given")));
    m_tabs->setTabText(TimeGivenTab, langText(103007, QStringLiteral("Record Time Given")));
    m_addButton->setText(langText(990853, QStringLiteral("Add")));
    m_modifyButton->setText(langText(990857, QStringLiteral("Modify")));
    m_deleteButton->setText(langText(990854, QStringLiteral("Delete")));
    m_deleteAllButton->setText(langText(990855, QStringLiteral("Delete All")));
    m_exportButton->setText(langText(990856, QStringLiteral("Export")));
    m_selectAll->setText(langText(20010, QStringLiteral("Select All")));
}

const DiskExport::Results& CalculateForDiskPanel::results(int tab) const
{
    // Any index other than TimeGivenTab, including -1 when no tab is current, reads the
    // space-given result. An index can therefore never reach past m_results.
    return m_results[tab == TimeGivenTab ? TimeGivenTab : SpaceGivenTab];
}

void CalculateForDiskPanel::setSaveFileChooser(SaveFileChooser chooser)
{
    m_chooseSaveFile = std::move(chooser);
}

void CalculateForDiskPanel::showAddChannel()
{
    // The dialog lives on the stack while exec runs. While it is open, each insertTableRowData
    // adds rows through insertRowData, which reads the dialog's current settings.
    CalculateForDisk_ChannelInfoDlg dialog(m_table->rowCount(), this);
    m_addDialog = &dialog;
    connect(&dialog, &CalculateForDisk_ChannelInfoDlg::insertTableRowData, this,
            &CalculateForDiskPanel::insertRowData);
    dialog.exec();
}

void CalculateForDiskPanel::insertRowData(bool)
{
    if (m_addDialog)
        appendChannels(m_addDialog->settings(), m_addDialog->channelCount());
}

bool CalculateForDiskPanel::appendChannels(const DiskChannelSettings& settings, int channelCount)
{
    // A primary-and-secondary setting adds two rows per channel, one per stream, both with the
    // same channel number. For example, 3 channels with both streams on a table of 1020 rows need
    // 6 rows, which makes 1026 and exceeds maxChannels 1024.
    const bool both = settings.streamType == DiskChannelSettings::PrimaryAndSecondary;
    const int rowsToAdd = channelCount * (both ? 2 : 1);
    // A count below 1, or too many rows, adds nothing at all rather than a part of the channels,
    // and returns false.
    if (channelCount < 1 || m_table->rowCount() + rowsToAdd > DiskFormulas::maxChannels)
        return false;
    const int last = m_table->rowCount() - 1;
    // Numbering continues from the last row's channel number, not from the row count, so the
    // numbers keep climbing after deletions. An empty table starts at 1.
    int number = last < 0 ? 1 : DiskChannelTable::channelNumber(m_table, last) + 1;
    QList<int> streams;
    if (settings.streamType != DiskChannelSettings::Secondary)
        streams << DiskChannelSettings::Primary;
    if (settings.streamType != DiskChannelSettings::Primary)
        streams << DiskChannelSettings::Secondary;
    // Painting is paused while many rows are written, and the counter is refreshed once at the end
    // instead of once per row.
    m_table->setUpdatesEnabled(false);
    for (int channel = 0; channel < channelCount; ++channel, ++number) {
        for (int stream : streams)
            DiskChannelTable::writeRow(m_table, m_rows->appendRow(), number, settings, stream);
    }
    m_table->setUpdatesEnabled(true);
    m_rows->refresh();
    // Results are cleared only when rows were really added.
    emit sig_clearCalculateResult();
    return true;
}

void CalculateForDiskPanel::deleteRow()
{
    // Results are cleared only when deleteCheckedRows reports that it removed rows.
    if (m_rows->deleteCheckedRows(this, CalcMsg::NoChannel, CalcMsg::NoChannelChosen))
        emit sig_clearCalculateResult();
}

void CalculateForDiskPanel::on_deleteAllPushButton_clicked()
{
    if (m_table->rowCount() == 0) {
        CalcDialogs::warn(this, CalcMsg::NoChannelToDelete);
        return;
    }
    // setRowCount(0) removes all rows at once, without asking for confirmation.
    m_table->setRowCount(0);
    m_rows->refresh();
    emit sig_clearCalculateResult();
}

QStringList CalculateForDiskPanel::rowLabels() const
{
    QStringList labels;
    for (int row = 0; row < m_table->rowCount(); ++row)
        labels << DiskChannelTable::rowLabel(m_table, row);
    return labels;
}

void CalculateForDiskPanel::editRow()
{
    if (m_table->rowCount() == 0) {
        CalcDialogs::warn(this, CalcMsg::NoChannel);
        return;
    }
    const QList<int> checked = m_rows->checkedRows();
    if (checked.isEmpty()) {
        CalcDialogs::warn(this, CalcMsg::NoChannelChosen);
        return;
    }
    // The dialog opens with the values of the first checked row. It also gets all checked rows and
    // every row's label, so it can apply the values to one row, to all checked rows, or copy them
    // to rows it lists.
    CalculateForDisk_EditChannel dialog(DiskChannelTable::readRow(m_table, checked.first()), checked,
                                        rowLabels(), this);
    m_editDialog = &dialog;
    connect(&dialog, &CalculateForDisk_EditChannel::updateTableRow, this,
            &CalculateForDiskPanel::updateRowData);
    connect(&dialog, &CalculateForDisk_EditChannel::updateTableRows, this,
            &CalculateForDiskPanel::updateRowsData);
    connect(&dialog, &CalculateForDisk_EditChannel::copyTableRows, this, &CalculateForDiskPanel::copyRowData);
    dialog.exec();
}

// Rewrites a row while keeping its channel number, and writes the stream type taken from settings.
// Without withName, the row's current name is read back first, so only the other values change.
void CalculateForDiskPanel::applySettings(int row, const DiskChannelSettings& settings, bool withName)
{
    DiskChannelSettings values = settings;
    if (!withName)
        values.name = DiskChannelTable::readRow(m_table, row).name;
    DiskChannelTable::writeRow(m_table, row, DiskChannelTable::channelNumber(m_table, row), values,
                               settings.streamType);
}

void CalculateForDiskPanel::updateRowData(int row)
{
    // Returns without effect when no edit dialog is open or the index lies outside the table.
    if (!m_editDialog || row < 0 || row >= m_table->rowCount())
        return;
    applySettings(row, m_editDialog->settings(), true);
    emit sig_clearCalculateResult();
}

void CalculateForDiskPanel::updateRowsData()
{
    if (!m_editDialog)
        return;
    // Several rows keep their own names unless the user typed a new one.
    const DiskChannelSettings settings = m_editDialog->settings();
    // Each checked row gets the same values. Names are overwritten only if nameEdited reports that
    // the user typed a new one.
    for (int row : m_rows->checkedRows())
        applySettings(row, settings, m_editDialog->nameEdited());
    emit sig_clearCalculateResult();
}

void CalculateForDiskPanel::copyRowData(const QList<int>& rows)
{
    if (!m_editDialog)
        return;
    const DiskChannelSettings settings = m_editDialog->settings();
    // Rows outside the table are skipped. A copy always keeps each target row's own name.
    for (int row : rows) {
        if (row >= 0 && row < m_table->rowCount())
            applySettings(row, settings, false);
    }
    emit sig_clearCalculateResult();
}

void CalculateForDiskPanel::calculateAllTime()
{
    // Passes the whole table, checked and unchecked rows, so the receiving tab decides which rows
    // count.
    emit calculateAllTimeSignal(m_table->rowCount(), m_table);
}

void CalculateForDiskPanel::calculateAllSpace()
{
    emit calculateAllSpaceSignal(m_table->rowCount(), m_table);
}

QString CalculateForDiskPanel::slt_ExportCalculateInfo() const
{
    QList<QStringList> rows;
    // Only checked rows are exported, in table order, together with the result of the tab shown
    // now.
    for (int row : m_rows->checkedRows())
        rows << DiskChannelTable::rowTexts(m_table, row);
    return DiskExport::buildText(DiskChannelTable::headers(), rows, results(m_tabs->currentIndex()));
}

void CalculateForDiskPanel::slt_ExportCalculateResult()
{
    // The result is checked before the rows, so an uncalculated tab warns first even if no row is
    // checked.
    if (!results(m_tabs->currentIndex()).complete()) {
        CalcDialogs::warn(this, CalcMsg::CalculateFirst);
        return;
    }
    if (m_rows->checkedRows().isEmpty()) {
        CalcDialogs::warn(this, CalcMsg::NothingToExport);
        return;
    }
    // Proposes a file in the user's documents folder, named from the current date and time.
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(DiskExport::defaultFileName(QDateTime::currentDateTime()));
    const QString path = m_chooseSaveFile(this, langText(990856, QStringLiteral("Export")), proposed,
                                          QStringLiteral("(*.xls)"));
    // An empty path means the user cancelled, and no message is shown.
    if (path.isEmpty())
        return;
    // A failed write warns, and the success message appears only after the text has been written.
    if (!DiskExport::writeText(path, slt_ExportCalculateInfo())) {
        CalcDialogs::warn(this, CalcMsg::ExportFailed);
        return;
    }
    CalcDialogs::inform(this, CalcMsg::ExportDone);
}
