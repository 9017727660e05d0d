/*
 * Declares the title strip widget. Its getters return the new-version, menu, minimise, maximise
 * and close buttons so they can be connected from outside. The page buttons stay private: their
 * clicks come out only through the three signals, and the three public slots set which one is
 * checked.
 */
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The dark title strip: logo and name, the three page buttons, and the menu, new-version, minimise,
// maximise and close buttons.
class MainTopWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit MainTopWidget(QWidget* parent = nullptr);

    QPushButton* menuButton() const { return m_menu; }
    QPushButton* newVersionButton() const { return m_newVersion; }
    QPushButton* minButton() const { return m_min; }
    QPushButton* maxButton() const { return m_max; }
    QPushButton* closeButton() const { return m_close; }

    void retranslate();

public slots:
    void onIpcClicked();
    void onNvrClicked();
    void onCalculatorClicked();

signals:
    void ipcClicked();
    void nvrClicked();
    void calculatorClicked();

private:
    // Creates one checkable page button and appends it to m_pages, so the order of calls sets each
    // button's index.
    QPushButton* pageButton(const QString& icon);
    void markPage(int page);

    QLabel* m_title = nullptr;
    // Index 0 is the IPC button, 1 the NVR button and 2 the calculator button.
    QList<QPushButton*> m_pages;
    QPushButton* m_newVersion = nullptr;
    QPushButton* m_menu = nullptr;
    QPushButton* m_min = nullptr;
    QPushButton* m_max = nullptr;
    QPushButton* m_close = nullptr;
};
