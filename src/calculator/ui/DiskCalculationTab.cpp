/*
 * Implements the shared base of the disk calculator's result tabs. The hours field starts at 24,
 * and hoursChanged refuses values above DiskFormulas::maxHoursPerDay. refuse shows the warning,
 * blanks results through the subclass's clearResults, then clears and focuses the inputs that the
 * subclass maps to the message id.
 */
#include "calculator/ui/DiskCalculationTab.h"

#include "base/Language.h"
#include "calculator/CalcArguments.h"
#include "calculator/ui/CalcDialogs.h"
#include "calculator/ui/CalcWidgets.h"
#include "calculator/ui/DiskChannelTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DiskCalculationTab::DiskCalculationTab(QWidget* parent) : QWidget(parent)
{
    m_hours = CalcWidgets::digitsField(this, QStringLiteral("hoursLineEdit"));
    m_hours->setText(QStringLiteral("24"));
    m_calculate = new QPushButton(this);
    m_calculate->setObjectName(QStringLiteral("calculateAllPushButton"));
    m_hoursBefore = new QLabel(this);
    m_hoursAfter = new QLabel(this);
}

void DiskCalculationTab::retranslate()
{
    m_hoursBefore->setText(langText(990870, QStringLiteral("RecordTime Per")));
    m_hoursAfter->setText(langText(990859, QStringLiteral("Hour(s) Every Day")));
    m_calculate->setText(langText(990858, QStringLiteral("Calculate All")));
}

qint64 DiskCalculationTab::fieldValue(const QLineEdit* field)
{
    // Text that parseDigits rejects, including empty text, becomes 0 through value_or.
    return CalcArguments::parseDigits(field->text()).value_or(0);
}

QList<DiskFormulas::ChannelRow> DiskCalculationTab::channelRows(QTableWidget* table, int rowCount)
{
    return DiskChannelTable::calculationRows(table, rowCount);
}

void DiskCalculationTab::hoursChanged()
{
    // Text set by code while the field is unfocused, and an emptied field, are not checked.
    if (!m_hours->hasFocus() || m_hours->text().isEmpty())
        return;
    if (fieldValue(m_hours) > DiskFormulas::maxHoursPerDay)
        refuse(CalcMsg::HoursTooMany);
}

void DiskCalculationTab::refuse(const CalcMessage& message)
{
    CalcDialogs::warn(this, message);
    clearResults();
    const QList<QLineEdit*> inputs = inputsNamedBy(message.id);
    for (QLineEdit* input : inputs)
        input->clear();
    // A message that names no field clears nothing and moves no focus.
    if (!inputs.isEmpty())
        inputs.first()->setFocus();
}
