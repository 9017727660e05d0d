#pragma once

#include "configfile/ui/DecryptPasswordDlgBase.h"

class ConfigDecryptJob;
struct DecryptResult;

// Asks for the password of a camera configuration file and decrypts it. On success the password is
// cleared and the dialog hides; on failure it stays open for another try.
class FileDecPasswordDlg final : public DecryptPasswordDlgBase
{
    Q_OBJECT

public:
    explicit FileDecPasswordDlg(const QString& filePath, QWidget* parent = nullptr);

    QString filePath() const { return m_filePath; }

public slots:
    void onDecryptionBtnClick();
    void onCancelBtnClick();

private:
    void onDecryptFinished(const DecryptResult& result);

    QString m_filePath;
    ConfigDecryptJob* m_job = nullptr;
};
