#pragma once

#include <QWidget>

class QButtonGroup;
class QPushButton;

// The button column of the calculator area: one checkable button per calculator.
class CalcButtonWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit CalcButtonWidget(QWidget* parent = nullptr);

    // Marks the button of page index (0 cameras, 1 recorders, 2 disk) without emitting.
    void setCurrentPage(int index);
    void retranslate();

signals:
    void calcForIpcBtnClicked();
    void calcForNvrBtnClicked();
    void calcForDiskBtnClicked();

private:
    QButtonGroup* m_group = nullptr;
    QPushButton* m_buttons[3] = {};
};
