#pragma once

#include "PreviewTuningForm.h"

#include <QStringList>

// The Image sub-page: brightness, contrast, saturation, sharpness and noise reduction, whose level is
// the 2D or the 3D one by the camera.
class IpcPreviewImage final : public PreviewTuningForm
{
    Q_OBJECT

public:
    explicit IpcPreviewImage(const QStringList& modelCodes, QWidget* parent = nullptr);
    void setCameraInfo(const PreviewCameraInfo& info) override;
    bool showsThreeDimensionalDnr() const { return m_threeD; }

private:
    QStringList m_modelCodes;
    Row* m_dnr = nullptr;
    bool m_threeD = false;
};
