#pragma once

#include "sdk/ZvIpcSettings.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The sub-pages of the preview page that tune a camera's picture.
enum class TuningPage
{
    Image,       // imaging settings
    Display,     // imaging configuration and the scene values of the web interface
    Enhancement, // enhancement and the white-balance schedule
};

// What one camera holds for the tuning pages.
struct PreviewRecords
{
    Zv_Ipc_ImagingSettings image{};
    Zv_Ipc_ImagingConfig display{};
    // The scene values the web interface keeps ("powerLineFrequency", "currentScene").
    QJsonObject scene;
    bool hasScene = false; // the camera answered the scene values (only then are they written)
    Zv_Ipc_EnhancementConfig enhancement{};
    Zv_Ipc_WhitebalanceSchedule schedule{};
};
Q_DECLARE_METATYPE(PreviewRecords)

// What the pages show beside the records: the scenes the camera offers and what decides the labels.
struct PreviewCameraInfo
{
    QString model;
    QString interfaceVersion;
    QStringList scenes;
};
Q_DECLARE_METATYPE(PreviewCameraInfo)

// Whether the camera's noise reduction level is the 3D one (else 2D): its interface version is at least
// "2.4.04" and it is of the platform that the model codes name.
bool usesThreeDimensionalDnr(const PreviewCameraInfo& info, const QStringList& modelCodes);

namespace PreviewDefaults {
// The values Default puts on a page; the other pages' members are left as they are.
void apply(TuningPage page, PreviewRecords& records);
} // namespace PreviewDefaults
