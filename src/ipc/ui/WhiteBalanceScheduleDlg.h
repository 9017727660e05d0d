#pragma once

#include "sdk/ZvIpcSettings.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QTimeEdit;

// The week of white-balance modes: for each day whether its slot is used, the slot's start and end
// and the mode inside it.
class WhiteBalanceScheduleDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit WhiteBalanceScheduleDlg(const Zv_Ipc_WhitebalanceSchedule& schedule, QWidget* parent = nullptr);
    // The week as edited; a slot whose end is not after its start ends at the end of the day.
    Zv_Ipc_WhitebalanceSchedule schedule() const;

private:
    struct Day
    {
        QCheckBox* used = nullptr;
        QTimeEdit* start = nullptr;
        QTimeEdit* end = nullptr;
        QComboBox* mode = nullptr;
    };
    Zv_Ipc_WhitebalanceSchedule m_schedule;
    QVector<Day> m_days;
};
