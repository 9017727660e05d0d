/*
 * Lays out the shared prompt, a masked password field and the action buttons, and keeps both
 * buttons so subclasses can connect them; what a click does is left entirely to the subclass.
 */
#include "configfile/ui/DecryptPasswordDlgBase.h"

#include "base/Language.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DecryptPasswordDlgBase::DecryptPasswordDlgBase(QWidget* parent)
    : DecryptDialogFrame(langText(90074, QStringLiteral("File Decryption")), parent)
{
    auto* prompt = new QLabel(langText(90084, QStringLiteral("Input the password of config file:")), this);
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setMinimumWidth(320);
    prompt->setBuddy(m_passwordEdit);

    bodyLayout()->addWidget(prompt);
    bodyLayout()->addWidget(m_passwordEdit);
    const ActionButtons buttons = addActionButtons();
    m_decryptionBtn = buttons.decryption;
    m_cancelBtn = buttons.cancel;
    // Focus starts in the password field so the user can type at once.
    m_passwordEdit->setFocus();
}

QString DecryptPasswordDlgBase::password() const
{
    return m_passwordEdit->text();
}

void DecryptPasswordDlgBase::clearPassword()
{
    m_passwordEdit->clear();
}

bool DecryptPasswordDlgBase::checkPasswordGiven()
{
    // Only an empty string fails; the text is not trimmed, so a password of spaces counts as
    // given.
    if (!m_passwordEdit->text().isEmpty())
        return true;
    showWarning(90053, QStringLiteral("Password can not be empty."));
    return false;
}
