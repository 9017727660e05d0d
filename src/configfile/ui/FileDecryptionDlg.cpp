/*
 * Collects a file path and a file type, checks them, then either hands the file to a nested
 * FileDecPasswordDlg, which decrypts it itself, or runs this dialog's ConfigDecryptJob with an
 * empty password. The combo box index is cast straight to ConfigFileType, so the item order in the
 * constructor has to follow that enum. m_runningType remembers which type a job was started for,
 * and onDecryptFinished uses it to choose between the short text result and the NVR report with
 * output folder and skipped entries.
 */
#include "configfile/ui/FileDecryptionDlg.h"

#include "base/AppPaths.h"
#include "base/Language.h"
#include "configfile/ConfigDecryptJob.h"
#include "configfile/ui/FileDecPasswordDlg.h"
#include "widgets/ui/MessageTipBox.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FileDecryptionDlg::FileDecryptionDlg(QWidget* parent)
    : DecryptDialogFrame(langText(90074, QStringLiteral("File Decryption")), parent),
      m_job(new ConfigDecryptJob(this))
{
    setObjectName(QStringLiteral("FileDecryptionDlg"));

    m_filePathEdit = new QLineEdit(this);
    m_filePathEdit->setObjectName(QStringLiteral("filePathEdit"));
    m_filePathEdit->setMinimumWidth(340);
    auto* browseBtn = new QPushButton(langText(30001, QStringLiteral("Browse")), this);
    browseBtn->setObjectName(QStringLiteral("browseButton"));
    // Not auto-default, so Enter in the path field triggers Decryption rather than Browse.
    browseBtn->setAutoDefault(false);

    m_fileTypeCombo = new QComboBox(this);
    m_fileTypeCombo->setObjectName(QStringLiteral("fileTypeCombo"));
    m_fileTypeCombo->addItem(langText(90076, QStringLiteral("IP Camera Config File")));
    m_fileTypeCombo->addItem(langText(90077, QStringLiteral("IP Camera Diagnose Information")));
    m_fileTypeCombo->addItem(langText(90078, QStringLiteral("NVR Config File")));
    m_fileTypeCombo->addItem(langText(90079, QStringLiteral("NVR Diagnose Information")));

    auto* pathLabel = new QLabel(langText(76003, QStringLiteral("File Path:")), this);
    pathLabel->setBuddy(m_filePathEdit);
    auto* typeLabel = new QLabel(langText(76002, QStringLiteral("File Type:")), this);
    typeLabel->setBuddy(m_fileTypeCombo);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(m_filePathEdit, 0, 1);
    grid->addWidget(browseBtn, 0, 2);
    grid->addWidget(typeLabel, 1, 0);
    // The combo spans columns 1 and 2, under both the path field and the Browse button.
    grid->addWidget(m_fileTypeCombo, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    bodyLayout()->addLayout(grid);
    const ActionButtons buttons = addActionButtons();
    m_decryptionBtn = buttons.decryption;
    m_cancelBtn = buttons.cancel;

    connect(browseBtn, &QPushButton::clicked, this, &FileDecryptionDlg::onBrowseBtnClick);
    connect(m_decryptionBtn, &QPushButton::clicked, this, &FileDecryptionDlg::onDecryptionBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &FileDecryptionDlg::onCancelBtnClick);
    connect(m_job, &ConfigDecryptJob::finished, this, &FileDecryptionDlg::onDecryptFinished);
}

QString FileDecryptionDlg::filePath() const
{
    return m_filePathEdit->text();
}

void FileDecryptionDlg::setFilePath(const QString& path)
{
    // Native separators, so a picked path shows backslashes on Windows.
    m_filePathEdit->setText(QDir::toNativeSeparators(path));
}

int FileDecryptionDlg::fileType() const
{
    return m_fileTypeCombo->currentIndex();
}

void FileDecryptionDlg::setFileType(int type)
{
    m_fileTypeCombo->setCurrentIndex(type);
}

void FileDecryptionDlg::onDecryptionBtnClick()
{
    if (isBusy())
        return;
    // Surrounding spaces are dropped before checking, so a path of spaces counts as empty.
    const QString path = filePath().trimmed();
    if (path.isEmpty()) {
        showWarning(90051, QStringLiteral("File path can not be empty."));
        return;
    }
    // Only existence is checked; a folder passes here too.
    if (!QFileInfo::exists(path)) {
        showWarning(90052, QStringLiteral("Invalid file path."));
        return;
    }
    const auto type = static_cast<ConfigFileType>(fileType());
    // Password types leave this dialog idle: the nested dialog runs modally, decrypts and reports
    // by itself, and nothing comes back here.
    if (typeNeedsPassword(type)) {
        FileDecPasswordDlg passwordDlg(path, this);
        passwordDlg.exec();
        return;
    }
    // Saved for onDecryptFinished, which reads the type from here rather than from the combo.
    m_runningType = fileType();
    setBusy(true);
    m_job->start(type, path, {});
}

void FileDecryptionDlg::onDecryptFinished(const DecryptResult& result)
{
    setBusy(false);
    // Every type but NvrConfig gets the plain success, wrong password or failure message.
    if (static_cast<ConfigFileType>(m_runningType) != ConfigFileType::NvrConfig) {
        showTextDecryptResult(result.code);
        return;
    }
    // The output may have gone to "mnt_<n>" beside a folder of the user's, and unsafe entries were
    // left out: the user has to know both to judge what was unpacked.
    QString skipped;
    // Three refused entries, for example, add the line "Unsafe archive entries skipped: 3" to
    // either message.
    if (!result.refusedEntries.isEmpty())
        skipped = QLatin1Char('\n') + langText(990951, QStringLiteral("Unsafe archive entries skipped: %1"))
                                          .arg(result.refusedEntries.size());
    if (result.code == DecryptOk)
        MessageTipBox::information(this, langText(31003, QStringLiteral("Information")),
                                   langText(90054, QStringLiteral("Decrypt successfully.")) +
                                       QLatin1Char('\n') +
                                       langText(990950, QStringLiteral("Output folder: %1"))
                                           .arg(QDir::toNativeSeparators(result.outputPath)) +
                                       skipped);
    else
        MessageTipBox::error(this, langText(100013, QStringLiteral("Warning")),
                             langText(90056, QStringLiteral("Decrypt failed, please try again.")) + skipped);
}

void FileDecryptionDlg::onBrowseBtnClick()
{
    // An empty result means the file dialog was cancelled, and the field is left as it was.
    const QString path = QFileDialog::getOpenFileName(
        this, langText(90074, QStringLiteral("File Decryption")), browseStartFolder());
    if (!path.isEmpty())
        setFilePath(path);
}

void FileDecryptionDlg::onCancelBtnClick()
{
    reject();
}

// The folder of the file named in the field, else where exported configuration files are saved.
QString FileDecryptionDlg::browseStartFolder() const
{
    const QFileInfo current(filePath().trimmed());
    // Only the parent folder has to exist, so a typed path to a missing file still starts in its
    // folder; for a typed folder, absolutePath gives that folder's parent.
    if (!filePath().trimmed().isEmpty() && current.absoluteDir().exists())
        return current.absolutePath();
    const QString exports = AppPaths::filePath(QStringLiteral("ConfigFiles"));
    // Falls back to the home folder when the exports folder does not exist.
    return QFileInfo(exports).isDir() ? exports : QDir::homePath();
}
