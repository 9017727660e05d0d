#pragma once

#include "ipc/PasswordPolicy.h"

#include <QDialog>

// Explains what a password must satisfy at each policy level, the applied level marked.
class PasswordPolicyDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit PasswordPolicyDlg(PasswordPolicy::Level level, QWidget* parent = nullptr);
};
