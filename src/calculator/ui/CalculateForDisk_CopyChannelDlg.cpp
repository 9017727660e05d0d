/*
 * Lists the table's channels as checkable entries, with a "Select ALL" box kept in step with them
 * both ways: checking the box sets every entry, and changing an entry recomputes the box. Each
 * side blocks the other's signals while it writes, so neither change echoes back. On OK the
 * indexes of the checked entries, which match table rows because the caller passes one label per
 * row in order, go out through updateCopyRowData and the dialog is accepted. An empty choice shows
 * a warning and keeps the dialog open.
 */
#include "calculator/ui/CalculateForDisk_CopyChannelDlg.h"

#include "base/Language.h"
#include "calculator/ui/CalcDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CalculateForDisk_CopyChannelDlg::CalculateForDisk_CopyChannelDlg(const QStringList& channels, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CalculateForDisk_CopyChannelDlg"));
    setWindowTitle(langText(102103, QStringLiteral("Copy  Channel")));
    setModal(true);
    m_selectAll = new QCheckBox(langText(102104, QStringLiteral("Select ALL")), this);
    m_selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
    m_channels = new QListWidget(this);
    m_channels->setObjectName(QStringLiteral("channelListWidget"));
    for (const QString& channel : channels) {
        auto* item = new QListWidgetItem(channel, m_channels);
        // Entries are checkable but not selectable, so the check state is the only choice the user
        // makes.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    QDialogButtonBox* buttons = CalcDialogs::okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        langText(102105, QStringLiteral("Please select the destination channel to copy to")), this));
    layout->addWidget(m_selectAll);
    layout->addWidget(m_channels, 1);
    layout->addWidget(buttons);

    connect(m_selectAll, &QCheckBox::stateChanged, this, &CalculateForDisk_CopyChannelDlg::selectAll);
    connect(m_channels, &QListWidget::itemChanged, this, &CalculateForDisk_CopyChannelDlg::checkSelectAll);
    connect(buttons, &QDialogButtonBox::accepted, this, &CalculateForDisk_CopyChannelDlg::updateTableRowData);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CalculateForDisk_CopyChannelDlg::setChosen(int row, bool chosen)
{
    // A row outside the list gives a null item and is ignored.
    if (QListWidgetItem* item = m_channels->item(row))
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
}

void CalculateForDisk_CopyChannelDlg::selectAll(int state)
{
    // Blocks the list's itemChanged while every entry is rewritten, so checkSelectAll does not run
    // once per entry halfway through the update.
    const QSignalBlocker blocker(m_channels);
    for (int row = 0; row < m_channels->count(); ++row)
        m_channels->item(row)->setCheckState(state == Qt::Checked ? Qt::Checked : Qt::Unchecked);
    m_channels->viewport()->update();
}

void CalculateForDisk_CopyChannelDlg::checkSelectAll()
{
    // An empty list never counts as all chosen, and the loop stops at the first unchecked entry.
    bool all = m_channels->count() > 0;
    for (int row = 0; row < m_channels->count() && all; ++row)
        all = m_channels->item(row)->checkState() == Qt::Checked;
    // Without this block, unchecking the box here would fire selectAll and clear every entry,
    // undoing the user's single change.
    const QSignalBlocker blocker(m_selectAll);
    m_selectAll->setChecked(all);
}

void CalculateForDisk_CopyChannelDlg::updateTableRowData()
{
    QList<int> rows;
    for (int row = 0; row < m_channels->count(); ++row) {
        if (m_channels->item(row)->checkState() == Qt::Checked)
            rows << row;
    }
    if (rows.isEmpty()) {
        CalcDialogs::warn(this, CalcMsg::NoChannelChosen);
        return;
    }
    emit updateCopyRowData(rows);
    accept();
}
