/*
 * Password dialog that decrypts nothing itself: a non-empty password goes out through sig_ok and
 * the dialog then accepts.
 */
#include "configfile/ui/ConfigPasswordDlg.h"

#include <QPushButton>

ConfigPasswordDlg::ConfigPasswordDlg(QWidget* parent) : DecryptPasswordDlgBase(parent)
{
    setObjectName(QStringLiteral("ConfigPasswordDlg"));
    connect(decryptionButton(), &QPushButton::clicked, this, &ConfigPasswordDlg::onDecryptionBtnClick);
    connect(cancelButton(), &QPushButton::clicked, this, &ConfigPasswordDlg::onCancelBtnClick);
}

void ConfigPasswordDlg::onDecryptionBtnClick()
{
    if (!checkPasswordGiven())
        return;
    // Emitted before accept(), so listeners read the password while the dialog is still open.
    emit sig_ok(password());
    accept();
}

void ConfigPasswordDlg::onCancelBtnClick()
{
    reject();
}
