/*
 * Builds the Image sub-page from six sliders, each bound by a lambda that returns a reference to
 * one field of PreviewRecords::image, all with a range of 0 to 100. The noise-reduction level
 * slider is kept in m_dnr so that setCameraInfo can relabel it as 2D or 3D DNR for the camera
 * being shown.
 */
#include "IpcPreviewImage.h"

IpcPreviewImage::IpcPreviewImage(const QStringList& modelCodes, QWidget* parent)
    : PreviewTuningForm(TuningPage::Image, parent), m_modelCodes(modelCodes)
{
    setObjectName(QStringLiteral("IpcPreviewImage"));
    addSlider(
        70000, "Brightness:", [](PreviewRecords& r) -> int& { return r.image.brightness; }, 0, 100);
    addSlider(
        70001, "Contrast:", [](PreviewRecords& r) -> int& { return r.image.contrast; }, 0, 100);
    addSlider(
        70002, "Saturation:", [](PreviewRecords& r) -> int& { return r.image.saturation; }, 0, 100);
    addSlider(
        70014, "Sharpness:", [](PreviewRecords& r) -> int& { return r.image.sharpness; }, 0, 100);
    addSlider(
        70015, "Noise Reduction:", [](PreviewRecords& r) -> int& { return r.image.noiseReduction; }, 0, 100);
    m_dnr = &addSlider(
        990995, "2D DNR:", [](PreviewRecords& r) -> int& { return r.image.dnrLevel; }, 0, 100);
    retranslate();
}

void IpcPreviewImage::setCameraInfo(const PreviewCameraInfo& info)
{
    // The choice is stored for showsThreeDimensionalDnr. The slider stays bound to dnrLevel either
    // way, and only its label changes.
    m_threeD = usesThreeDimensionalDnr(info, m_modelCodes);
    if (m_threeD)
        setRowText(*m_dnr, 990996, "3D DNR:");
    else
        setRowText(*m_dnr, 990995, "2D DNR:");
}
