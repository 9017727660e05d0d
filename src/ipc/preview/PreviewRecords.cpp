/*
 * Decides whether the noise reduction label is 3D and fills one tuning page's Default values into
 * a camera's records.
 */
#include "PreviewRecords.h"

#include "ipc/CameraLogTypes.h"
#include "ipc/settings/InterfaceVersion.h"

bool usesThreeDimensionalDnr(const PreviewCameraInfo& info, const QStringList& modelCodes)
{
    // Both checks must pass: a new enough interface version alone still gives 2D.
    return InterfaceVersion::atLeast(info.interfaceVersion, InterfaceVersion::kThreeDimensionalDnr) &&
           CameraPlatform::supportsFiles(info.model, modelCodes);
}

void PreviewDefaults::apply(TuningPage page, PreviewRecords& records)
{
    switch (page) {
    // Image sets each of its listed levels to the middle value 50.
    case TuningPage::Image: {
        Zv_Ipc_ImagingSettings& image = records.image;
        image.brightness = 50;
        image.contrast = 50;
        image.saturation = 50;
        image.sharpness = 50;
        image.noiseReduction = 50;
        image.dnrLevel = 50;
        break;
    }
    case TuningPage::Display: {
        Zv_Ipc_ImagingConfig& display = records.display;
        display.dayNight = 0;
        display.rotation = 0;
        display.mirror = 0;
        display.flip = 0;
        // The day and night switch times become 06:00 and 18:00.
        display.iricrDayHour = 6;
        display.iricrDayMinute = 0;
        display.iricrNightHour = 18;
        display.iricrNightMinute = 0;
        display.d2nSensitivity = 3;
        display.n2dSensitivity = 3;
        break;
    }
    case TuningPage::Enhancement: {
        // The white-balance schedule stays: it is the user's week, not a picture value.
        Zv_Ipc_EnhancementConfig& enhancement = records.enhancement;
        // The structure is zeroed first, so any member not set below also goes back to zero.
        enhancement = Zv_Ipc_EnhancementConfig{};
        enhancement.redGain = 50;
        enhancement.blueGain = 50;
        enhancement.wdrLevel = 50;
        enhancement.wdrEndHour = 23;
        enhancement.wdrEndMinute = 59;
        enhancement.hlcLevel = 50;
        enhancement.defogIntensity = 50;
        enhancement.antiFlickerLevel = 1;
        enhancement.deblurLevel = 50;
        break;
    }
    }
}
