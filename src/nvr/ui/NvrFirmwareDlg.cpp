/*
 * Shows the .bin and .zip files of one folder in a two-column table, and lets the user pick one by
 * double-clicking a row or through a file browser. Both paths end in choose. A plain file is
 * emitted at once with an empty archive path. A .zip is unpacked through NvrFirmwareArchive first,
 * and the list is refreshed before the extracted image is emitted together with the archive's
 * path. The browser and the warning box are held as std::function members, so setFileBrowser and
 * setWarner can replace them after construction.
 */
#include "nvr/ui/NvrFirmwareDlg.h"

#include "base/Language.h"
#include "nvr/upgrade/NvrFirmwareArchive.h"
#include "widgets/ui/MessageTipBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

NvrFirmwareDlg::NvrFirmwareDlg(const QString& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("NvrFirmwareDlg"));
    // The default browser is the native open dialog, which returns an empty string when the user
    // cancels.
    m_browse = [](QWidget* owner, const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(owner, caption, start, filter);
    };
    // Warnings go through m_warn rather than straight to the box, so a replaced Warner catches
    // them.
    m_warn = [this](const QString& text) {
        MessageTipBox::error(this, langText(100013, QStringLiteral("Warning")), text);
    };
    m_caption = new QLabel(this);
    // The table starts with no rows and two columns, file name and size; refreshLocal fills it.
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("localTableWidget"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_browseButton = new QPushButton(this);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(m_browseButton, &QPushButton::clicked, this, &NvrFirmwareDlg::browseItemClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &NvrFirmwareDlg::onCloseClicked);
    // cellDoubleClicked also passes the column, but only the row is used, because the path is
    // always read from column 0.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) { localTableItemClicked(row); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_browseButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_caption);
    box->addWidget(m_table, 1);
    box->addLayout(buttons);
    resize(560, 360);
    retranslate();
    refreshLocal();
}

void NvrFirmwareDlg::retranslate()
{
    setWindowTitle(langText(112013, QStringLiteral("Open Firmware File")));
    // %1 is the folder with the platform's native separators.
    m_caption->setText(langText(991033, QStringLiteral("Firmware files in %1 (double-click to choose):"))
                           .arg(QDir::toNativeSeparators(m_folder)));
    m_table->setHorizontalHeaderLabels(
        {langText(991034, QStringLiteral("File")), langText(991035, QStringLiteral("Size"))});
    m_browseButton->setText(langText(112004, QStringLiteral("Browse")));
    m_closeButton->setText(langText(991036, QStringLiteral("Close")));
}

void NvrFirmwareDlg::refreshLocal()
{
    const QFileInfoList files = QDir(m_folder).entryInfoList(
        {QStringLiteral("*.bin"), QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    // Setting the row count to the new list's size drops any old rows, so repeated calls replace
    // the list; a missing or empty folder leaves zero rows.
    m_table->setRowCount(files.size());
    for (int row = 0; row < files.size(); ++row) {
        auto* name = new QTableWidgetItem(files.at(row).fileName());
        // The visible text is only the file name; the absolute path is kept under Qt::UserRole for
        // localTableItemClicked to read back.
        name->setData(Qt::UserRole, files.at(row).absoluteFilePath());
        m_table->setItem(row, 0, name);
        // The size uses the current locale's default data-size format, so 1536 bytes shows as
        // "1.50 KiB".
        m_table->setItem(row, 1, new QTableWidgetItem(QLocale().formattedDataSize(files.at(row).size())));
    }
    m_table->resizeColumnToContents(0);
}

void NvrFirmwareDlg::browseItemClicked()
{
    // The browser opens in the firmware folder, but its filter allows any file, not only .bin and
    // .zip.
    const QString path = m_browse(this, langText(112013, QStringLiteral("Open Firmware File")), m_folder,
                                  langText(112025, QStringLiteral("All Files(*.*)")));
    // An empty path means the browser was cancelled, and nothing is emitted.
    if (!path.isEmpty())
        choose(path);
}

void NvrFirmwareDlg::localTableItemClicked(int row)
{
    // A row without an item in column 0 does nothing.
    if (const QTableWidgetItem* item = m_table->item(row, 0))
        choose(item->data(Qt::UserRole).toString());
}

void NvrFirmwareDlg::choose(const QString& path)
{
    // Only the suffix decides, ignoring case: "FW.ZIP" is unpacked, while "fw.bin" or any other
    // name is emitted as the image with an empty archive.
    if (!path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        emit sig_getBrowseFile(path, QString());
        return;
    }
    const NvrFirmwareArchive::Result unpacked = NvrFirmwareArchive::extractImage(path);
    // On any status other than Ok, the user sees the archive's refusal text and no file is
    // emitted.
    if (unpacked.status != NvrFirmwareArchive::Status::Ok) {
        m_warn(NvrFirmwareArchive::refusalText(unpacked));
        return;
    }
    // The list is refreshed before the signal goes out, so the table already shows the folder as
    // it is after unpacking.
    refreshLocal();
    emit sig_getBrowseFile(unpacked.imagePath, path);
}

void NvrFirmwareDlg::onCloseClicked()
{
    // sig_closeDlg is emitted before reject(), so its receivers run while the dialog is still
    // open.
    emit sig_closeDlg();
    reject();
}
