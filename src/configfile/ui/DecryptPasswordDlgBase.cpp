#include "configfile/ui/DecryptPasswordDlgBase.h"

#include "app/Language.h"

#include <QHBoxLayout>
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

    m_decryptionBtn = new QPushButton(langText(90075, QStringLiteral("Decryption")), this);
    m_decryptionBtn->setObjectName(QStringLiteral("decryptionButton"));
    m_decryptionBtn->setDefault(true);
    m_cancelBtn = new QPushButton(langText(76001, QStringLiteral("Cancel")), this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    m_cancelBtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_decryptionBtn);
    buttons->addWidget(m_cancelBtn);
    bodyLayout()->addWidget(prompt);
    bodyLayout()->addWidget(m_passwordEdit);
    bodyLayout()->addLayout(buttons);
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
    if (!m_passwordEdit->text().isEmpty())
        return true;
    showWarning(90053, QStringLiteral("Password can not be empty."));
    return false;
}
