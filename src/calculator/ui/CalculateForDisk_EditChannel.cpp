/*
 * Edits the channel settings of the checked table rows through a DiskChannelForm preset with the
 * settings passed in. OK emits one of two update signals, depending on how many rows were checked,
 * and closes the dialog. "Copy" opens a nested copy dialog; the rows chosen there are passed on
 * through copyTableRows while this dialog stays open. Receivers read settings() and nameEdited()
 * back from the dialog.
 */
#include "calculator/ui/CalculateForDisk_EditChannel.h"

#include "base/Language.h"
#include "calculator/ui/CalcDialogs.h"
#include "calculator/ui/CalculateForDisk_CopyChannelDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

CalculateForDisk_EditChannel::CalculateForDisk_EditChannel(const DiskChannelSettings& shown,
                                                           const QList<int>& checkedRows,
                                                           const QStringList& channels, QWidget* parent)
    : QDialog(parent), m_checkedRows(checkedRows), m_channels(channels)
{
    setObjectName(QStringLiteral("CalculateForDisk_EditChannel"));
    setWindowTitle(langText(102107, QStringLiteral("Modify Channel Information")));
    setModal(true);
    m_form = new DiskChannelForm(false, this);
    m_form->setSettings(shown);

    QDialogButtonBox* buttons = CalcDialogs::okCancelButtons(this);
    // With ActionRole the Copy button emits neither accepted nor rejected, so it never closes the
    // dialog and runs only copyTableRowData.
    QPushButton* copy =
        buttons->addButton(langText(102106, QStringLiteral("Copy")), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyPushButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CalculateForDisk_EditChannel::updateTableRowData);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this, &CalculateForDisk_EditChannel::copyTableRowData);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addWidget(buttons);
}

DiskChannelSettings CalculateForDisk_EditChannel::settings() const
{
    return m_form->settings();
}

bool CalculateForDisk_EditChannel::nameEdited() const
{
    return m_form->nameEdited();
}

void CalculateForDisk_EditChannel::imageQualityChange()
{
    m_form->primaryStreamChanged();
}

void CalculateForDisk_EditChannel::onStreamTypeChange()
{
    m_form->onStreamTypeChange();
}

void CalculateForDisk_EditChannel::slt_RecordType()
{
    m_form->onRecordTypeChange();
}

void CalculateForDisk_EditChannel::updateTableRowData()
{
    // Exactly one checked row gets the single-row signal. Any other count, zero included, goes to
    // updateTableRows.
    if (m_checkedRows.size() == 1)
        emit updateTableRow(m_checkedRows.first());
    else
        emit updateTableRows();
    accept();
}

void CalculateForDisk_EditChannel::copyTableRowData()
{
    // A dialog on the stack, run modally. Its connection ends when it is destroyed at the end of
    // this method.
    CalculateForDisk_CopyChannelDlg dialog(m_channels, this);
    connect(&dialog, &CalculateForDisk_CopyChannelDlg::updateCopyRowData, this,
            &CalculateForDisk_EditChannel::updateCopyRowData);
    dialog.exec();
}

void CalculateForDisk_EditChannel::updateCopyRowData(const QList<int>& rowlist)
{
    // Runs directly from the copy dialog's signal, before that dialog accepts, so the notice
    // appears above it while it is still shown.
    emit copyTableRows(rowlist);
    CalcDialogs::inform(this, CalcMsg::CopiedToChannels);
}
