#pragma once

#include "app/StartupRules.h"

#include <QMainWindow>

class Language;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;

// The single frameless top-level window: title strip, navigation column and the three pages
// (cameras, recorders, calculators).
class KestrixTools final : public QMainWindow
{
    Q_OBJECT

public:
    explicit KestrixTools(const FeatureFlags& flags, QWidget* parent = nullptr);
    ~KestrixTools() override;

    int currentPage() const;
    // A one-line notice under the title strip (missing capture rights and similar).
    void setNotice(const QString& text);

public slots:
    void goToPageIpc();
    void goToPageNvr();
    void goToPageCalculator();
    void changeLanguage();
    void closeMainWidget();

private:
    QWidget* buildTopStrip();
    QWidget* buildLeftColumn();
    void onLanguageChosen();
    void retranslate();

    FeatureFlags m_flags;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_notice = nullptr;
    QList<QPushButton*> m_pageButtons;
    QList<QLabel*> m_pagePlaceholders;
    QPushButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_languageMenu = nullptr;
    Language* m_language = nullptr;
};
