#pragma once

#include "configfile/ui/DecryptDialogFrame.h"

class ConfigDecryptJob;
class QComboBox;
class QLineEdit;
class QPushButton;
struct DecryptResult;

// Picks an exported device file and its type and decrypts it: camera configuration files through
// the password dialog, diagnose files and NVR configuration archives with the settings' pass phrases.
class FileDecryptionDlg final : public DecryptDialogFrame
{
    Q_OBJECT

public:
    explicit FileDecryptionDlg(QWidget* parent = nullptr);

    QString filePath() const;
    void setFilePath(const QString& path);
    // 0 camera configuration, 1 camera diagnose information, 2 NVR configuration, 3 NVR diagnose.
    int fileType() const;
    void setFileType(int type);

public slots:
    void onDecryptionBtnClick();
    void onBrowseBtnClick();
    void onCancelBtnClick();

private:
    void onDecryptFinished(const DecryptResult& result);
    QString browseStartFolder() const;

    QLineEdit* m_filePathEdit = nullptr;
    QComboBox* m_fileTypeCombo = nullptr;
    QPushButton* m_decryptionBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    ConfigDecryptJob* m_job = nullptr;
    int m_runningType = 0;
};
