/*
 * Edits a week of white-balance slots. The constructor builds one grid row per day from the given
 * schedule: a checkbox labelled with the weekday, start and end time editors, and a mode list.
 * schedule() reads the rows back into a copy of the schedule kept at construction, so fields the
 * dialog does not show pass through unchanged. Times are stored as minutes since midnight.
 */
#include "WhiteBalanceScheduleDlg.h"

#include "PreviewTexts.h"
#include "PreviewTuningForm.h"
#include "base/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr int kDays = 7;
constexpr int kLastMinute = 24 * 60 - 1;

QTime timeOf(int minutes)
{
    // Out-of-range minutes are clamped, e.g. -5 gives 00:00 and 2000 gives 23:59 (1439). 605 gives
    // 10:05.
    const int bounded = qBound(0, minutes, kLastMinute);
    return QTime(bounded / 60, bounded % 60);
}

int minutesOf(const QTime& time)
{
    return time.hour() * 60 + time.minute();
}

} // namespace

WhiteBalanceScheduleDlg::WhiteBalanceScheduleDlg(const Zv_Ipc_WhitebalanceSchedule& schedule, QWidget* parent)
    : QDialog(parent), m_schedule(schedule)
{
    setObjectName(QStringLiteral("WhiteBalanceScheduleDlg"));
    setWindowTitle(langText(63052, QStringLiteral("Schedule Settings")));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(langText(70038, QStringLiteral("Star Time:")), this), 0, 1);
    grid->addWidget(new QLabel(langText(70039, QStringLiteral("End Time:")), this), 0, 2);
    grid->addWidget(new QLabel(langText(70033, QStringLiteral("White Balance:")), this), 0, 3);
    const QVector<QPair<int, const char*>> modes{
        {70043, "Auto White Balance"}, {70044, "Manual White Balance"}, {70045, "Incandescent Lamp"},
        {70046, "Warm Light Lamp"},    {70047, "Natural Light"},        {70048, "Fluorescent Lamp"}};
    // Row 0 holds the column headers, so day d sits on grid row d + 1.
    for (int day = 0; day < kDays; ++day) {
        Day row;
        row.used = new QCheckBox(
            PreviewTuningForm::textPart(PreviewTexts::kWeekdaysId, PreviewTexts::kWeekdays, day), this);
        row.used->setChecked(schedule.dayEnabled[day] != 0);
        row.start = new QTimeEdit(timeOf(schedule.dayStart[day]), this);
        // A stored end of 0 or less shows as 23:59.
        row.end = new QTimeEdit(timeOf(schedule.dayEnd[day] > 0 ? schedule.dayEnd[day] : kLastMinute), this);
        for (QTimeEdit* edit : {row.start, row.end})
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
        row.mode = new QComboBox(this);
        for (const auto& mode : modes)
            row.mode->addItem(langText(mode.first, QString::fromUtf8(mode.second)));
        // The combo index is stored back as the mode, so the list order is the stored numbering. A
        // stored mode outside 0..5 shows as the nearest end of the list.
        row.mode->setCurrentIndex(qBound(0, schedule.dayMode[day], int(modes.size()) - 1));
        grid->addWidget(row.used, day + 1, 0);
        grid->addWidget(row.start, day + 1, 1);
        grid->addWidget(row.end, day + 1, 2);
        grid->addWidget(row.mode, day + 1, 3);
        m_days.append(row);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addWidget(buttons);
}

Zv_Ipc_WhitebalanceSchedule WhiteBalanceScheduleDlg::schedule() const
{
    Zv_Ipc_WhitebalanceSchedule schedule = m_schedule;
    // Leaving through this method always marks the schedule enabled, whatever it was before.
    schedule.enabled = 1;
    for (int day = 0; day < kDays && day < m_days.size(); ++day) {
        const Day& row = m_days.at(day);
        const int start = minutesOf(row.start->time());
        const int end = minutesOf(row.end->time());
        schedule.dayEnabled[day] = row.used->isChecked() ? 1 : 0;
        schedule.dayStart[day] = start;
        // An end at or before the start becomes 1439. For example, 18:00 (1080) to 06:00 (360) is
        // stored as 1080 to 1439, so a slot never wraps past midnight.
        schedule.dayEnd[day] = end > start ? end : kLastMinute;
        schedule.dayMode[day] = row.mode->currentIndex();
    }
    return schedule;
}
