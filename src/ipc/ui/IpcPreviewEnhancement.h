#pragma once

#include "PreviewTuningForm.h"

#include <functional>

class QPushButton;

// The Enhancement sub-page: backlight, wide dynamic range and highlight compensation, smart IR, white
// balance with its gains and its weekly schedule, anti-fog, stabilisation, stutter and flicker
// reduction, deblurring and the digital mode.
class IpcPreviewEnhancement final : public PreviewTuningForm
{
    Q_OBJECT

public:
    // Asks the user for a week of white-balance modes; false when cancelled.
    using ScheduleEditor = std::function<bool(Zv_Ipc_WhitebalanceSchedule& schedule)>;

    explicit IpcPreviewEnhancement(QWidget* parent = nullptr);
    void setScheduleEditor(ScheduleEditor editor) { m_editSchedule = std::move(editor); }
    void retranslate() override;

    static constexpr int kScheduleMode = 6;

    void on_scheduleEdit_clicked();

protected:
    void updateEnabled() override;

private:
    ScheduleEditor m_editSchedule;
    Row* m_blcRegion = nullptr;
    Row* m_wdrLevel = nullptr;
    Row* m_wdrStart = nullptr;
    Row* m_wdrEnd = nullptr;
    Row* m_hlcLevel = nullptr;
    Row* m_redGain = nullptr;
    Row* m_blueGain = nullptr;
    Row* m_schedule = nullptr;
    Row* m_fogIntensity = nullptr;
    Row* m_deblurLevel = nullptr;
    QPushButton* m_edit = nullptr;
};
