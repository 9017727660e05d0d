/*
 * Shows the firmware files that FirmwareCatalogue lists and downloads them on request into the
 * folder of the given device kind. refresh() asks the catalogue; showListing rebuilds one table
 * row per entry; each row's button calls downloadRow, which starts a FirmwareDownloadManage kept
 * in m_downloads under the row index until onDownloadFinished removes it. Rows are addressed by
 * index into m_entries, so the listing is not replaced and the dialog does not close while any
 * download runs.
 */
#include "online/ui/IpcFirmwareDlg.h"

#include "base/Language.h"
#include "online/FirmwareCatalogue.h"
#include "online/FirmwareDownloadManage.h"
#include "widgets/ui/MessageTipBox.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

IpcFirmwareDlg::IpcFirmwareDlg(QNetworkAccessManager* network, const OnlineSettings& settings,
                               const QString& kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_network(network), m_settings(settings),
      m_folder(FirmwareCatalogue::firmwareFolder(kind)),
      m_catalogue(new FirmwareCatalogue(network, m_settings, this))
{
    setObjectName(QStringLiteral("IpcFirmwareDlg"));
    setModal(true);
    resize(720, 420);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("messageTitle"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("firmwareStatus"));
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("firmwareTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(StateColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(OperationColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(OperationColumn, 120);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("okButton"));
    // Goes through the reject() override, which keeps the dialog open while a download runs.
    connect(m_close, &QPushButton::clicked, this, &IpcFirmwareDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_close);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->addWidget(m_table, 1);
    body->addLayout(buttons);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_title);
    box->addLayout(body, 1);

    connect(m_catalogue, &FirmwareCatalogue::listed, this, &IpcFirmwareDlg::showListing);
    connect(m_catalogue, &FirmwareCatalogue::failed, this, [this](bool offline, const QString& error) {
        // offline chooses the network message; otherwise the catalogue's error text fills the
        // failure message, which is shown both in the status line and in a box.
        const QString text = offline ? langText(104003, QStringLiteral("Network is not available."))
                                     : langText(990705, QStringLiteral("Download failed: %1")).arg(error);
        m_status->setText(text);
        MessageTipBox::error(this, langText(100013, QStringLiteral("Warning")), text);
    });
    retranslate();
}

void IpcFirmwareDlg::retranslate()
{
    m_title->setText(langText(990700, QStringLiteral("Online Firmware")));
    m_table->setHorizontalHeaderLabels({langText(990701, QStringLiteral("File Name")),
                                        langText(990702, QStringLiteral("State")),
                                        langText(990703, QStringLiteral("Operation"))});
    m_close->setText(langText(102012, QStringLiteral("Close")));
    // Existing rows take the new language through showRowState, which leaves the buttons of
    // running downloads with their progress text.
    for (int row = 0; row < m_table->rowCount(); ++row)
        showRowState(row);
}

void IpcFirmwareDlg::refresh()
{
    m_status->setText(langText(990706, QStringLiteral("Reading the firmware list...")));
    m_catalogue->refresh();
}

void IpcFirmwareDlg::showListing(const FirmwareListing& listing)
{
    // A new listing could renumber rows while downloads keep their row index, so it is dropped
    // until none runs.
    if (downloading())
        return;
    m_entries = listing.entries;
    // Clearing to zero first removes the old items and button widgets before the new rows are
    // made.
    m_table->setRowCount(0);
    m_table->setRowCount(m_entries.size());
    for (int row = 0; row < m_entries.size(); ++row) {
        m_table->setItem(row, NameColumn, new QTableWidgetItem(m_entries[row].fileName));
        m_table->setItem(row, StateColumn, new QTableWidgetItem);
        auto* button = new QPushButton(m_table);
        button->setObjectName(QStringLiteral("downloadButton"));
        // Each button captures its row index, which stays valid as long as m_entries is not
        // replaced.
        connect(button, &QPushButton::clicked, this, [this, row] { downloadRow(row); });
        m_table->setCellWidget(row, OperationColumn, button);
        showRowState(row);
    }
    m_status->setText(m_entries.isEmpty() ? langText(990707, QStringLiteral("No firmware files are listed."))
                                          : QString());
}

void IpcFirmwareDlg::showRowState(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // The state comes only from whether a file of that name exists in the folder, so a file from
    // an earlier run also shows as downloaded.
    const bool present = QFileInfo::exists(QDir(m_folder).filePath(m_entries[row].fileName));
    if (QTableWidgetItem* state = m_table->item(row, StateColumn))
        state->setText(present ? langText(104010, QStringLiteral("Downloaded"))
                               : langText(104011, QStringLiteral("New Version")));
    auto* button = qobject_cast<QPushButton*>(m_table->cellWidget(row, OperationColumn));
    // A row with a running download keeps its disabled button and percentage text.
    if (button && !m_downloads.contains(row)) {
        button->setEnabled(true);
        button->setText(langText(990704, QStringLiteral("Download")));
    }
}

bool IpcFirmwareDlg::downloading() const
{
    return !m_downloads.isEmpty();
}

void IpcFirmwareDlg::downloadRow(int row)
{
    // Out-of-range rows and rows already downloading are ignored, so a second click starts
    // nothing.
    if (row < 0 || row >= m_entries.size() || m_downloads.contains(row))
        return;
    auto* download = new FirmwareDownloadManage(m_network, m_settings, Clock::system(), this);
    auto* button = qobject_cast<QPushButton*>(m_table->cellWidget(row, OperationColumn));
    connect(download, &FirmwareDownloadManage::signalDownloadProcess, this,
            [button](qint64 received, qint64 total) {
                // button may be null when the cell holds no push button; total must be positive to
                // divide, e.g. 5 MB of 20 MB shows 25%.
                if (button && total > 0)
                    button->setText(QStringLiteral("%1%").arg(received * 100 / total));
            });
    connect(download, &FirmwareDownloadManage::signalReplyFinished, this,
            [this, row](int result, const QString& error) { onDownloadFinished(row, result, error); });
    const QString target = QDir(m_folder).filePath(m_entries[row].fileName);
    // A refused start deletes the unused download object and reports the file as already being
    // downloaded; the row is not recorded.
    if (download->downloadFile(m_entries[row].url, target) != FirmwareDownloadManage::Success) {
        download->deleteLater();
        MessageTipBox::error(this, langText(100013, QStringLiteral("Warning")),
                             langText(990708, QStringLiteral("This file is already being downloaded.")));
        return;
    }
    m_downloads.insert(row, download);
    m_status->clear();
    if (button) {
        button->setEnabled(false);
        button->setText(QStringLiteral("%1%").arg(0));
    }
}

void IpcFirmwareDlg::onDownloadFinished(int row, int result, const QString& error)
{
    // take() removes the row before showRowState runs, so the button is re-enabled and
    // downloading() may turn false.
    if (FirmwareDownloadManage* download = m_downloads.take(row))
        download->deleteLater();
    showRowState(row);
    if (result == FirmwareDownloadManage::Success) {
        // value() gives an empty entry if the row is out of range, rather than failing.
        emit firmwareDownloaded(QDir(m_folder).filePath(m_entries.value(row).fileName));
        MessageTipBox::information(this, langText(31003, QStringLiteral("Information")),
                                   langText(104006, QStringLiteral("Download Success")));
    } else {
        m_status->setText(langText(990705, QStringLiteral("Download failed: %1")).arg(error));
    }
}

void IpcFirmwareDlg::reject()
{
    // Closing waits for all downloads: any entry in m_downloads keeps the dialog open with a
    // notice.
    if (downloading()) {
        MessageTipBox::information(this, langText(100013, QStringLiteral("Warning")),
                                   langText(104007, QStringLiteral("Download is not finished!")));
        return;
    }
    QDialog::reject();
}
