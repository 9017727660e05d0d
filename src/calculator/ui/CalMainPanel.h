#pragma once

#include <QWidget>

class CalcButtonWidget;
class CalculateForDiskPanel;
class CalculateForIpcPanel;
class CalculateForNvrPanel;
class QLabel;
class QStackedWidget;

// The calculator page of the main window: the button column and the three calculators in a stack
// (0 camera capacity, 1 recorder count, 2 disk).
class CalMainPanel final : public QWidget
{
    Q_OBJECT

public:
    enum Page
    {
        IpcPage = 0,
        NvrPage = 1,
        DiskPage = 2
    };

    explicit CalMainPanel(QWidget* parent = nullptr);

    int currentPage() const;
    // Shows page index (0..2); other values are ignored.
    void setCurrentPage(int index);

    CalculateForIpcPanel* ipcPanel() const { return m_ipcPanel; }
    CalculateForNvrPanel* nvrPanel() const { return m_nvrPanel; }
    CalculateForDiskPanel* diskPanel() const { return m_diskPanel; }

public slots:
    // Re-reads every label of the three calculators in the current language.
    void changeLanguage();

signals:
    // The calculator shown changed (by its own buttons or by setCurrentPage).
    void currentPageChanged(int index);

private:
    CalcButtonWidget* m_buttons = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_versionLabel = nullptr;
    CalculateForIpcPanel* m_ipcPanel = nullptr;
    CalculateForNvrPanel* m_nvrPanel = nullptr;
    CalculateForDiskPanel* m_diskPanel = nullptr;
};
