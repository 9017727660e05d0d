/*
 * Asks for a password and runs its own ConfigDecryptJob on the given file as an IpcConfig; setBusy
 * brackets the job and onDecryptFinished reports the result.
 */
#include "configfile/ui/FileDecPasswordDlg.h"

#include "configfile/ConfigDecryptJob.h"

#include <QPushButton>

FileDecPasswordDlg::FileDecPasswordDlg(const QString& filePath, QWidget* parent)
    : DecryptPasswordDlgBase(parent), m_filePath(filePath), m_job(new ConfigDecryptJob(this))
{
    setObjectName(QStringLiteral("FileDecPasswordDlg"));
    connect(decryptionButton(), &QPushButton::clicked, this, &FileDecPasswordDlg::onDecryptionBtnClick);
    connect(cancelButton(), &QPushButton::clicked, this, &FileDecPasswordDlg::onCancelBtnClick);
    connect(m_job, &ConfigDecryptJob::finished, this, &FileDecPasswordDlg::onDecryptFinished);
}

void FileDecPasswordDlg::onDecryptionBtnClick()
{
    // isBusy stops a second click from starting another job.
    if (isBusy() || !checkPasswordGiven())
        return;
    setBusy(true);
    // The password goes to the job as UTF-8 bytes.
    m_job->start(ConfigFileType::IpcConfig, m_filePath, password().toUtf8());
}

void FileDecPasswordDlg::onCancelBtnClick()
{
    reject();
}

void FileDecPasswordDlg::onDecryptFinished(const DecryptResult& result)
{
    // Busy is cleared before the message box, so the dialog can be closed again whatever the
    // result.
    setBusy(false);
    showTextDecryptResult(result.code);
    if (result.code == DecryptOk) {
        clearPassword();
        accept();
    }
}
