#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about dialog: program name, version and the notice line.
class ZentroviaToolsAboutDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit ZentroviaToolsAboutDlg(QWidget* parent = nullptr);

    void retranslate();

private:
    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_close = nullptr;
};
