#pragma once

#include "PreviewTuningForm.h"

class QComboBox;
class QPushButton;

// The Display sub-page: power-line frequency and scene (kept by the camera's web interface), the
// IR-cut filter with its day and night times and sensitivities, and the rotation of the picture.
class IpcPreviewDisplay final : public PreviewTuningForm
{
    Q_OBJECT

public:
    explicit IpcPreviewDisplay(QWidget* parent = nullptr);
    void setCameraInfo(const PreviewCameraInfo& info) override;
    void retranslate() override;

    static constexpr int kDefaultSensitivity = 3;

    void on_dayNightReset_clicked();
    void on_nightDayReset_clicked();

protected:
    void showOthers() override;
    void updateEnabled() override;

private:
    void resetSensitivity(Row& row, int& (*member)(PreviewRecords&));
    void changeScene(const char* key, int value);

    QComboBox* m_powerLine = nullptr;
    QComboBox* m_scene = nullptr;
    Row* m_irCut = nullptr;
    Row* m_dayTime = nullptr;
    Row* m_nightTime = nullptr;
    Row* m_dayToNight = nullptr;
    Row* m_nightToDay = nullptr;
    QPushButton* m_dayNightReset = nullptr;
    QPushButton* m_nightDayReset = nullptr;
};
