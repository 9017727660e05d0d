/*
 * Collects how many channels to add and their settings: a count spin box sits above a
 * DiskChannelForm that holds all per-channel fields, and the stream and record-type slots forward
 * to that form. On OK the request is measured in table rows against the rows still free. Only when
 * it fits is insertTableRowData emitted and the dialog accepted, and the receiver reads
 * channelCount() and settings() back from the dialog.
 */
#include "calculator/ui/CalculateForDisk_ChannelInfoDlg.h"

#include "base/Language.h"
#include "calculator/DiskFormulas.h"
#include "calculator/ui/CalcDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CalculateForDisk_ChannelInfoDlg::CalculateForDisk_ChannelInfoDlg(int rowsPresent, QWidget* parent)
    : QDialog(parent), m_rowsPresent(rowsPresent)
{
    setObjectName(QStringLiteral("CalculateForDisk_ChannelInfoDlg"));
    setWindowTitle(langText(102002, QStringLiteral("Add  Channel(s)")));
    setModal(true);
    m_count = new QSpinBox(this);
    m_count->setObjectName(QStringLiteral("channelNumberSpinBox"));
    // The count starts at 1 and can never go past the table limit, even before addChannelData
    // checks the room that is left.
    m_count->setRange(1, DiskFormulas::maxChannels);
    m_form = new DiskChannelForm(true, this);

    auto* top = new QFormLayout;
    top->addRow(langText(102004, QStringLiteral("Channel Number:")), m_count);
    QDialogButtonBox* buttons = CalcDialogs::okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CalculateForDisk_ChannelInfoDlg::addChannelData);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_form);
    layout->addWidget(buttons);
}

DiskChannelSettings CalculateForDisk_ChannelInfoDlg::settings() const
{
    return m_form->settings();
}

int CalculateForDisk_ChannelInfoDlg::channelCount() const
{
    return m_count->value();
}

void CalculateForDisk_ChannelInfoDlg::setChannelCount(int count)
{
    m_count->setValue(count);
}

// These slots only forward to the form, which keeps the field logic that the add and edit dialogs
// share.
void CalculateForDisk_ChannelInfoDlg::pictureQuarityChange()
{
    m_form->primaryStreamChanged();
}

void CalculateForDisk_ChannelInfoDlg::sub_frameSizeChange()
{
    m_form->secondaryFrameSizeChanged();
}

void CalculateForDisk_ChannelInfoDlg::onStreamTypeChange()
{
    m_form->onStreamTypeChange();
}

void CalculateForDisk_ChannelInfoDlg::slt_RecordType()
{
    m_form->onRecordTypeChange();
}

void CalculateForDisk_ChannelInfoDlg::addChannelData()
{
    // A "Primary+Secondary" channel takes two rows, so the room is counted in rows.
    const int rowsPerChannel = settings().streamType == DiskChannelSettings::PrimaryAndSecondary ? 2 : 1;
    // Clamped at zero so a table already at or over the limit never gives negative room. Example:
    // with room 5, a "Primary+Secondary" request for 3 channels needs 6 rows and is refused, and
    // the message offers 5 / 2 = 2 channels.
    const int room = qMax(0, DiskFormulas::maxChannels - m_rowsPresent);
    if (channelCount() * rowsPerChannel > room) {
        CalcDialogs::warn(this, CalcMessage(CalcMsg::ChannelLimit, QString::number(room / rowsPerChannel)));
        return;
    }
    // Emitted before accept so the receiver can still read this dialog's count and settings while
    // it is open.
    emit insertTableRowData(true);
    accept();
}
