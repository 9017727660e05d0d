/*
 * Builds a column of three checkable buttons, one per calculator, in an exclusive group so one of
 * them shows as checked. Each button's click becomes its own signal for CalMainPanel to act on.
 * setCurrentPage checks a button from code, and retranslate fills the texts and tooltips from the
 * language catalogue.
 */
#include "calculator/ui/CalcButtonWidget.h"

#include "base/Language.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QVBoxLayout>

CalcButtonWidget::CalcButtonWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CalcButtonWidget"));
    setAttribute(Qt::WA_StyledBackground);
    m_group = new QButtonGroup(this);
    // With an exclusive group, checking one button unchecks the others, and clicking the checked
    // button leaves it checked.
    m_group->setExclusive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(6);
    const char* names[] = {"calcForIpcButton", "calcForNvrButton", "calcForDiskButton"};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(this);
        m_buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        m_buttons[i]->setCheckable(true);
        // The group id equals the array index, which is also the page index.
        m_group->addButton(m_buttons[i], i);
        layout->addWidget(m_buttons[i]);
    }
    layout->addStretch();
    // Starts on the first calculator, matching the stack's initial page 0.
    m_buttons[0]->setChecked(true);
    // Connected to clicked rather than toggled, so setChecked from setCurrentPage emits none of
    // these signals.
    connect(m_buttons[0], &QPushButton::clicked, this, &CalcButtonWidget::calcForIpcBtnClicked);
    connect(m_buttons[1], &QPushButton::clicked, this, &CalcButtonWidget::calcForNvrBtnClicked);
    connect(m_buttons[2], &QPushButton::clicked, this, &CalcButtonWidget::calcForDiskBtnClicked);
    retranslate();
}

void CalcButtonWidget::setCurrentPage(int index)
{
    if (index >= 0 && index < 3)
        m_buttons[index]->setChecked(true);
}

void CalcButtonWidget::retranslate()
{
    m_buttons[0]->setText(langText(990140, QStringLiteral("IPC Calculator")));
    m_buttons[1]->setText(langText(990141, QStringLiteral("NVR Calculator")));
    m_buttons[2]->setText(langText(990142, QStringLiteral("Disk Calculator")));
    m_buttons[0]->setToolTip(langText(990850, QStringLiteral("Cameras that a set of recorders takes")));
    m_buttons[1]->setToolTip(langText(990852, QStringLiteral("Recorders that a set of cameras needs")));
    m_buttons[2]->setToolTip(langText(990851, QStringLiteral("Disk space and recording time")));
}
