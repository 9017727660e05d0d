#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// Asks which file to pull from a camera: its type (SD files or other files) and its path there.
class IpcLogCustomDownloadDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit IpcLogCustomDownloadDlg(QWidget* parent = nullptr);

    int fileType() const;
    QString remotePath() const;

private:
    QComboBox* m_type = nullptr;
    QLineEdit* m_path = nullptr;
};
