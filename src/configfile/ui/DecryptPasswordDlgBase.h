#pragma once

#include "configfile/ui/DecryptDialogFrame.h"

class QLineEdit;
class QPushButton;

// The look shared by the two password dialogs: "Input the password of config file:", a password
// field, "Decryption" and "Cancel".
class DecryptPasswordDlgBase : public DecryptDialogFrame
{
    Q_OBJECT

public:
    explicit DecryptPasswordDlgBase(QWidget* parent = nullptr);

    QString password() const;

protected:
    QPushButton* decryptionButton() const { return m_decryptionBtn; }
    QPushButton* cancelButton() const { return m_cancelBtn; }
    void clearPassword();
    // Shows "Password can not be empty." and returns false when no password was typed.
    bool checkPasswordGiven();

private:
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_decryptionBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
