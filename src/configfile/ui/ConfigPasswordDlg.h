#pragma once

#include "configfile/ui/DecryptPasswordDlgBase.h"

// Asks for a configuration file's password on behalf of a caller that decrypts by itself.
class ConfigPasswordDlg final : public DecryptPasswordDlgBase
{
    Q_OBJECT

public:
    explicit ConfigPasswordDlg(QWidget* parent = nullptr);

signals:
    void sig_ok(const QString& password);

public slots:
    void onDecryptionBtnClick();
    void onCancelBtnClick();
};
