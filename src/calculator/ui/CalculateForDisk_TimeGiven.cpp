/*
 * Builds the "record time given" tab: a period typed as months, weeks or days, the hours field
 * from the base tab, and the disk size in TB and GB as results. The three period fields are
 * linked, so typing in one rewrites the other two through showPeriod. showPeriod leaves the
 * focused field alone and refuses a period beyond the day limit. Calculate only emits
 * calculateDiskSignal. calculateHardDiskByTime, called back with the channel table, runs the
 * formula on days and hours, shows the size and emits calculateResult with the period fields as
 * they stand.
 */
#include "calculator/ui/CalculateForDisk_TimeGiven.h"

#include "base/Language.h"
#include "calculator/ui/CalcWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace {
// Multiplies a typed count without overflow; anything huge is refused by the period limit anyway.
qint64 times(qint64 value, qint64 factor)
{
    // Dividing first tests for overflow without causing it. A month count near the qint64 maximum
    // gives max instead of a wrapped negative number, and showPeriod then refuses that many days.
    return value > std::numeric_limits<qint64>::max() / factor ? std::numeric_limits<qint64>::max()
                                                               : value * factor;
}
} // namespace

CalculateForDisk_TimeGiven::CalculateForDisk_TimeGiven(QWidget* parent) : DiskCalculationTab(parent)
{
    setObjectName(QStringLiteral("CalculateForDisk_TimeGiven"));
    m_months = CalcWidgets::digitsField(this, QStringLiteral("monthsLineEdit"));
    m_weeks = CalcWidgets::digitsField(this, QStringLiteral("weeksLineEdit"));
    m_days = CalcWidgets::digitsField(this, QStringLiteral("daysLineEdit"));
    m_tbResult = CalcWidgets::resultField(this, QStringLiteral("tbResultLineEdit"));
    m_gbResult = CalcWidgets::resultField(this, QStringLiteral("gbResultLineEdit"));
    for (QLabel*& label : m_periodLabels)
        label = new QLabel(this);
    m_diskLabel = new QLabel(this);

    auto* grid = new QGridLayout(this);
    QLineEdit* period[] = {m_months, m_weeks, m_days};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(m_periodLabels[i], 0, 2 * i);
        grid->addWidget(period[i], 0, 2 * i + 1);
    }
    grid->addWidget(m_hoursBefore, 1, 0);
    grid->addWidget(m_hours, 1, 1);
    grid->addWidget(m_hoursAfter, 1, 2, 1, 3);
    grid->addWidget(m_calculate, 0, 8, 3, 1);
    grid->addWidget(m_diskLabel, 2, 0);
    grid->addWidget(m_tbResult, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("TB"), this), 2, 2);
    grid->addWidget(m_gbResult, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("GB"), this), 2, 4);
    grid->setColumnStretch(7, 1);

    connect(m_months, &QLineEdit::textChanged, this, &CalculateForDisk_TimeGiven::textChangedMonth);
    connect(m_weeks, &QLineEdit::textChanged, this, &CalculateForDisk_TimeGiven::textChangedWeek);
    connect(m_days, &QLineEdit::textChanged, this, &CalculateForDisk_TimeGiven::textChangedDay);
    connect(m_hours, &QLineEdit::textChanged, this, &CalculateForDisk_TimeGiven::textChangedRecordTime);
    connect(m_calculate, &QPushButton::clicked, this, &CalculateForDisk_TimeGiven::calculateDisk);
    retranslate();
}

void CalculateForDisk_TimeGiven::retranslate()
{
    DiskCalculationTab::retranslate();
    m_periodLabels[0]->setText(langText(100046, QStringLiteral("Month(s)")));
    m_periodLabels[1]->setText(langText(100047, QStringLiteral("Week(s)")));
    m_periodLabels[2]->setText(langText(100048, QStringLiteral("Day(s)")));
    m_diskLabel->setText(langText(100044, QStringLiteral("Disk Space")));
}

void CalculateForDisk_TimeGiven::showPeriod(qint64 days, qint64 weeks, qint64 months)
{
    // Checked on days, the finest unit, which every caller computes along with the others.
    if (days > DiskFormulas::maxDays) {
        refuse(CalcMsg::PeriodTooLong);
        return;
    }
    // The field being typed in is skipped, so its text and cursor stay as the user left them.
    if (!m_days->hasFocus())
        m_days->setText(QString::number(days));
    if (!m_weeks->hasFocus())
        m_weeks->setText(QString::number(weeks));
    if (!m_months->hasFocus())
        m_months->setText(QString::number(months));
}

void CalculateForDisk_TimeGiven::textChangedMonth(const QString& text)
{
    // Only the user's own typing drives the conversion. The setText calls in showPeriod fire
    // textChanged on the other fields, and this check keeps them from converting back.
    if (!m_months->hasFocus())
        return;
    // Emptying one field clears the other two, so no stale period is left behind.
    if (text.isEmpty()) {
        m_days->clear();
        m_weeks->clear();
        return;
    }
    const qint64 months = fieldValue(m_months);
    // Fixed ratios of 30 days and 4 weeks per month: 2 months gives 60 days and 8 weeks.
    showPeriod(times(months, 30), times(months, 4), months);
}

void CalculateForDisk_TimeGiven::textChangedWeek(const QString& text)
{
    if (!m_weeks->hasFocus())
        return;
    if (text.isEmpty()) {
        m_days->clear();
        m_months->clear();
        return;
    }
    const qint64 weeks = fieldValue(m_weeks);
    // Example: 10 weeks gives 70 days and 10 / 4 + 1 = 3 months.
    showPeriod(times(weeks, 7), weeks, weeks / 4 + 1);
}

void CalculateForDisk_TimeGiven::textChangedDay(const QString& text)
{
    if (!m_days->hasFocus())
        return;
    if (text.isEmpty()) {
        m_weeks->clear();
        m_months->clear();
        return;
    }
    const qint64 days = fieldValue(m_days);
    // Whole units only: 45 days gives 6 weeks and 1 month.
    showPeriod(days, days / 7, days / 30);
}

void CalculateForDisk_TimeGiven::textChangedRecordTime()
{
    hoursChanged();
}

void CalculateForDisk_TimeGiven::calculateDisk()
{
    emit calculateDiskSignal();
}

void CalculateForDisk_TimeGiven::calculateHardDiskByTime(int row_counts, QTableWidget* channel_list)
{
    // Days are the only period the formula uses; weeks and months are passed on for the export
    // only.
    const qint64 days = fieldValue(m_days);
    const qint64 hours = fieldValue(m_hours);
    const DiskFormulas::DiskSpace result =
        DiskFormulas::diskSpaceForRecordTime(channelRows(channel_list, row_counts), row_counts, days, hours);
    if (!result.ok) {
        if (result.message.isSet())
            refuse(result.message);
        return;
    }
    m_tbResult->setText(QString::number(result.displayedTb));
    m_gbResult->setText(QString::number(result.displayedGb));
    // The months and weeks reported are read from their fields at this moment and are not
    // recomputed from days.
    emit calculateResult(result.displayedTb, result.displayedGb, hours, fieldValue(m_months),
                         fieldValue(m_weeks), days);
}

void CalculateForDisk_TimeGiven::clearTimeResult()
{
    m_tbResult->clear();
    m_gbResult->clear();
    emit resultCleared();
}

QList<QLineEdit*> CalculateForDisk_TimeGiven::inputsNamedBy(int messageId) const
{
    // Period messages name all three period fields, hours messages the hours field, and any other
    // id none.
    switch (messageId) {
    case CalcMsg::PeriodZero:
    case CalcMsg::PeriodTooLong:
        return {m_days, m_weeks, m_months};
    case CalcMsg::HoursZero:
    case CalcMsg::HoursTooMany:
        return {m_hours};
    default:
        return {};
    }
}
