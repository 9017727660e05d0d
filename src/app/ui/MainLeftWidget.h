#pragma once

#include "app/StartupRules.h"

#include <QWidget>

class QButtonGroup;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedWidget;

// The navigation column: the sub-pages of the page shown (cameras, recorders, calculators). Which
// entries exist follows the feature flags: factory and diagnostic pages only for the builds and
// command lines that ask for them.
class MainLeftWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit MainLeftWidget(const FeatureFlags& flags, QWidget* parent = nullptr);

    // The entry of a sub-page, or null when the flags leave it out.
    QPushButton* entry(int page, int subPage) const;
    // Marks the entry of the sub-page shown.
    void markSubPage(int page, int subPage);
    void retranslate();

public slots:
    void onIpcClicked();
    void onNvrClicked();
    void onCalculatorClicked();

signals:
    void subPageClicked(int page, int subPage);
    void leftHasFocus();
    void sig_leftKeyRelease(QKeyEvent* event);
    void mainwindowsLostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    struct Entry
    {
        int page;
        int subPage;
        QPushButton* button;
    };
    QWidget* buildPageList(int page, const QList<QPair<int, bool>>& subPages);
    void showPage(int page);

    QLabel* m_heading = nullptr;
    QStackedWidget* m_lists = nullptr;
    QList<Entry> m_entries;
    int m_page = 0;
};
