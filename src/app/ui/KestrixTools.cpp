#include "app/ui/KestrixTools.h"

#include "app/AppConfig.h"
#include "app/Language.h"
#include "app/LogThread.h"
#include "app/ui/LanguageMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

KestrixTools::KestrixTools(const FeatureFlags& flags, QWidget* parent) : QMainWindow(parent), m_flags(flags)
{
    setObjectName(QStringLiteral("KestrixTools"));
    initLanguage();
    if (AppConfig::current().compileMode == 2)
        LogThread::createInstance();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainCentral"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTopStrip());

    m_notice = new QLabel(central);
    m_notice->setObjectName(QStringLiteral("noticeLabel"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    outer->addWidget(m_notice);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildLeftColumn());
    m_pages = new QStackedWidget(central);
    m_pages->setObjectName(QStringLiteral("mainPages"));
    for (int i = 0; i < 3; ++i) {
        auto* placeholder = new QLabel(m_pages);
        placeholder->setObjectName(QStringLiteral("pagePlaceholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        m_pagePlaceholders << placeholder;
        m_pages->addWidget(placeholder);
    }
    body->addWidget(m_pages, 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);

    resize(1440, 900);
    retranslate();
}

KestrixTools::~KestrixTools()
{
    if (LogThread* logger = LogThread::instance())
        logger->aboutToStopThread();
}

QWidget* KestrixTools::buildTopStrip()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("MainTopWidget"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(12, 6, 6, 6);

    auto* logo = new QLabel(strip);
    logo->setPixmap(QIcon(QStringLiteral(":/Main/logo")).pixmap(28, 28));
    layout->addWidget(logo);
    m_title = new QLabel(strip);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    layout->addWidget(m_title);
    layout->addStretch();

    m_menuButton = new QPushButton(QIcon(QStringLiteral(":/Main/menu")), QString(), strip);
    m_menuButton->setObjectName(QStringLiteral("menuPushButton"));
    m_menu = new QMenu(this);
    m_languageMenu = m_menu->addMenu(QString());
    m_language = new Language(this);
    m_language->buildLanguageMenu(m_languageMenu, this, &KestrixTools::onLanguageChosen);
    for (QAction* action : m_language->group()->actions())
        action->setChecked(action->text() == currentLanguageName());
    m_menuButton->setMenu(m_menu);
    layout->addWidget(m_menuButton);

    auto* minButton = new QPushButton(QIcon(QStringLiteral(":/Main/min")), QString(), strip);
    minButton->setObjectName(QStringLiteral("minPushButton"));
    minButton->setToolTip(langText(32785, QStringLiteral("Minimize")));
    connect(minButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    layout->addWidget(minButton);
    auto* closeButton = new QPushButton(QIcon(QStringLiteral(":/Main/close")), QString(), strip);
    closeButton->setObjectName(QStringLiteral("closePushButton"));
    connect(closeButton, &QPushButton::clicked, this, &KestrixTools::closeMainWidget);
    layout->addWidget(closeButton);
    return strip;
}

QWidget* KestrixTools::buildLeftColumn()
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("MainLeftWidget"));
    column->setFixedWidth(168);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(8, 16, 8, 16);
    const char* icons[] = {":/Main/ipc", ":/Main/nvr", ":/Main/calculator"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QIcon(QString::fromLatin1(icons[i])), QString(), column);
        button->setObjectName(QStringLiteral("navButton"));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setIconSize(QSize(22, 22));
        m_pageButtons << button;
        layout->addWidget(button);
    }
    m_pageButtons.first()->setChecked(true);
    connect(m_pageButtons[0], &QPushButton::clicked, this, &KestrixTools::goToPageIpc);
    connect(m_pageButtons[1], &QPushButton::clicked, this, &KestrixTools::goToPageNvr);
    connect(m_pageButtons[2], &QPushButton::clicked, this, &KestrixTools::goToPageCalculator);
    layout->addStretch();
    return column;
}

int KestrixTools::currentPage() const
{
    return m_pages->currentIndex();
}

void KestrixTools::setNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void KestrixTools::goToPageIpc()
{
    m_pages->setCurrentIndex(0);
}

void KestrixTools::goToPageNvr()
{
    m_pages->setCurrentIndex(1);
}

void KestrixTools::goToPageCalculator()
{
    m_pages->setCurrentIndex(2);
}

void KestrixTools::onLanguageChosen()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    selectLanguageByName(action->text());
    changeLanguage();
}

void KestrixTools::changeLanguage()
{
    retranslate();
}

void KestrixTools::retranslate()
{
    m_title->setText(QStringLiteral("Kestrix Tools  %1").arg(AppConfig::current().version));
    m_languageMenu->setTitle(langText(32774, QStringLiteral("Language")));
    m_menuButton->setToolTip(langText(32788, QStringLiteral("Menu")));
    const QString names[] = {tr("IPC"), tr("NVR"), tr("Calculator")};
    for (int i = 0; i < 3; ++i) {
        m_pageButtons[i]->setText(names[i]);
        m_pagePlaceholders[i]->setText(names[i]);
    }
}

void KestrixTools::closeMainWidget()
{
    close();
    qApp->quit();
}
