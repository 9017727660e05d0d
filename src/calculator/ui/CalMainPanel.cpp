/*
 * Builds the calculator page: a button column on the left and, on the right, a stack of the three
 * calculators above a version label. setCurrentPage keeps the buttons and the stack in step by
 * moving the stack and marking the matching button. The stack's own currentChanged is passed on as
 * currentPageChanged. changeLanguage hands a language switch down to the buttons and to each
 * calculator.
 */
#include "calculator/ui/CalMainPanel.h"

#include "base/AppConfig.h"
#include "calculator/ui/CalcButtonWidget.h"
#include "calculator/ui/CalculateForDiskPanel.h"
#include "calculator/ui/CalculateForIpcPanel.h"
#include "calculator/ui/CalculateForNvrPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

CalMainPanel::CalMainPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CalMainPanel"));
    setAttribute(Qt::WA_StyledBackground);
    m_buttons = new CalcButtonWidget(this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("calStackedWidget"));
    m_ipcPanel = new CalculateForIpcPanel(m_stack);
    m_ipcPanel->setObjectName(QStringLiteral("calForIpcPage"));
    m_nvrPanel = new CalculateForNvrPanel(m_stack);
    m_nvrPanel->setObjectName(QStringLiteral("calForNvrPage"));
    m_diskPanel = new CalculateForDiskPanel(m_stack);
    m_diskPanel->setObjectName(QStringLiteral("calForDiskPage"));
    // The order of addWidget sets the stack indices. It must match the Page values IpcPage 0,
    // NvrPage 1 and DiskPage 2 that setCurrentPage and the button group ids rely on.
    m_stack->addWidget(m_ipcPanel);
    m_stack->addWidget(m_nvrPanel);
    m_stack->addWidget(m_diskPanel);

    m_versionLabel = new QLabel(AppConfig::current().version, this);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the stack all spare height, while the version label keeps its natural height
    // below it.
    right->addWidget(m_stack, 1);
    right->addWidget(m_versionLabel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_buttons);
    layout->addLayout(right, 1);

    // Connected signal to signal, so currentPageChanged fires only when the stack's index really
    // changes, not on every button click.
    connect(m_stack, &QStackedWidget::currentChanged, this, &CalMainPanel::currentPageChanged);
    connect(m_buttons, &CalcButtonWidget::calcForIpcBtnClicked, this, [this] { setCurrentPage(IpcPage); });
    connect(m_buttons, &CalcButtonWidget::calcForNvrBtnClicked, this, [this] { setCurrentPage(NvrPage); });
    connect(m_buttons, &CalcButtonWidget::calcForDiskBtnClicked, this, [this] { setCurrentPage(DiskPage); });
}

int CalMainPanel::currentPage() const
{
    return m_stack->currentIndex();
}

void CalMainPanel::setCurrentPage(int index)
{
    if (index < IpcPage || index > DiskPage)
        return;
    // The button is marked even when the page was already shown, so the buttons and the stack
    // agree whichever way the call came.
    if (index != m_stack->currentIndex())
        m_stack->setCurrentIndex(index);
    m_buttons->setCurrentPage(index);
}

void CalMainPanel::changeLanguage()
{
    m_buttons->retranslate();
    m_ipcPanel->retranslate();
    m_nvrPanel->retranslate();
    // The disk page is retranslated through its own language_changed signal rather than a
    // retranslate call. That signal reaches both the panel and its two calculation tabs.
    emit m_diskPanel->language_changed();
}
