/*
 * Builds the title strip as one horizontal row: logo, title, the three checkable page buttons, a
 * stretch, then the hidden new-version button and the menu, minimise, maximise and close buttons.
 * A click on a page button is only forwarded as ipcClicked, nvrClicked or calculatorClicked. The
 * check mark moves only when onIpcClicked, onNvrClicked or onCalculatorClicked is called, which
 * checks the button with that index through markPage. retranslate fills in the title and the page
 * button texts and runs once at the end of construction.
 */
#include "app/ui/MainTopWidget.h"

#include "base/AppConfig.h"
#include "base/Language.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

MainTopWidget::MainTopWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainTopWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(52);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setPixmap(QIcon(QStringLiteral(":/Main/logo")).pixmap(30, 30));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(logo);
    row->addWidget(m_title);
    row->addSpacing(28);
    // The order of these icons fixes the indices in m_pages that the connects below and markPage
    // use: 0 is ipc, 1 is nvr, 2 is calculator.
    for (const char* icon : {":/Main/ipc", ":/Main/nvr", ":/Main/calculator"})
        row->addWidget(pageButton(QString::fromLatin1(icon)));
    row->addStretch();

    // Gives the four window buttons the same size, icon size and focus policy; the "windowButton"
    // property is set so style sheets can select them as a group.
    auto windowButton = [this, row](const char* name, const char* icon) {
        auto* button = new QPushButton(QIcon(QString::fromLatin1(icon)), QString(), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("windowButton", true);
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(36, 30);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        return button;
    };
    // Added before the menu button so that, once shown, it sits just left of it; it starts hidden
    // and has no text or icon here.
    m_newVersion = new QPushButton(this);
    m_newVersion->setObjectName(QStringLiteral("newVersionButton"));
    m_newVersion->hide();
    row->addWidget(m_newVersion);
    m_menu = windowButton("menuPushButton", ":/Main/menu");
    m_min = windowButton("minPushButton", ":/Main/min");
    m_max = windowButton("maxPushButton", ":/Main/max");
    m_close = windowButton("closePushButton", ":/Main/close");

    // These connects index m_pages, so they must come after the loop above has filled it with
    // three buttons.
    connect(m_pages[0], &QPushButton::clicked, this, &MainTopWidget::ipcClicked);
    connect(m_pages[1], &QPushButton::clicked, this, &MainTopWidget::nvrClicked);
    connect(m_pages[2], &QPushButton::clicked, this, &MainTopWidget::calculatorClicked);
    retranslate();
}

QPushButton* MainTopWidget::pageButton(const QString& icon)
{
    auto* button = new QPushButton(QIcon(icon), QString(), this);
    button->setObjectName(QStringLiteral("topPageButton"));
    button->setCheckable(true);
    // Auto-exclusive checkable buttons that share a parent act as a group, so checking one page
    // button unchecks the others; the window buttons are not checkable and stay out of it.
    button->setAutoExclusive(true);
    button->setIconSize(QSize(18, 18));
    button->setFocusPolicy(Qt::NoFocus);
    m_pages << button;
    return button;
}

void MainTopWidget::markPage(int page)
{
    // No range check: page must be 0, 1 or 2.
    m_pages[page]->setChecked(true);
}

void MainTopWidget::onIpcClicked()
{
    markPage(0);
}

void MainTopWidget::onNvrClicked()
{
    markPage(1);
}

void MainTopWidget::onCalculatorClicked()
{
    markPage(2);
}

void MainTopWidget::retranslate()
{
    // The program name is not translated; its tooltip shows the version from the current
    // AppConfig, so that config must be set before this runs.
    m_title->setText(QStringLiteral("Kestrix Tools"));
    m_title->setToolTip(AppConfig::current().version);
    m_pages[0]->setText(langText(990110, QStringLiteral("IPC")));
    m_pages[1]->setText(langText(990111, QStringLiteral("NVR")));
    m_pages[2]->setText(langText(990112, QStringLiteral("Calculator")));
}
