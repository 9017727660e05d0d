/*
 * Builds a small modal form that asks for a file type (index 0 SD files, 1 other files) and a path
 * on the camera. OK is enabled only while the trimmed path is non-empty, and the caller reads
 * fileType and remotePath after exec returns Accepted.
 */
#include "ipc/ui/IpcLogCustomDownloadDlg.h"

#include "base/Language.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

IpcLogCustomDownloadDlg::IpcLogCustomDownloadDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IpcLogCustomDownloadDlg"));
    setWindowTitle(langText(75008, QStringLiteral("Custom Download")));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("customFileType"));
    m_type->addItem(langText(87010, QStringLiteral("SD Files")));
    m_type->addItem(langText(87011, QStringLiteral("Other Files")));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("customFilePath"));
    m_path->setMinimumWidth(320);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK starts disabled because the path field starts empty; the lambda below re-enables it only
    // when the path has non-blank text.
    ok->setEnabled(false);
    connect(m_path, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("File Type:"), m_type);
    form->addRow(QStringLiteral("File Path:"), m_path);
    form->addRow(buttons);
}

int IpcLogCustomDownloadDlg::fileType() const
{
    // The index follows the order of the addItem calls: 0 for SD Files, 1 for Other Files.
    return m_type->currentIndex();
}

QString IpcLogCustomDownloadDlg::remotePath() const
{
    // Trimmed in the same way as the check that enables OK.
    return m_path->text().trimmed();
}
