/*
 * Default English texts for the preview page, each a catalogue id paired with a list of short
 * texts separated by "|"; the enums give each part's position, so the part at index i is the i-th
 * text, e.g. DisplayText is 1 and picks "Display".
 */
#pragma once

// Catalogue texts of the preview page that list several short texts separated by "|".
namespace PreviewTexts {

constexpr int kPanelId = 990998;
constexpr const char* kPanel = "Image|Display|Enhancement|Default|Save|Reset";
// The order of these names must match the order of the texts in kPanel; reordering either one
// makes labels show the wrong part.
enum PanelPart
{
    ImageText,
    DisplayText,
    EnhancementText,
    DefaultText,
    SaveText,
    ResetText
};

constexpr int kDisplayLabelsId = 990993;
constexpr const char* kDisplayLabels =
    "Power-line Frequency:|IR-CUT Mode:|Day Time:|Night Time:|Day to Night "
    "Sensitivity:|Night to Day Sensitivity:|Rotation:|Scene:";
// Follows kDisplayLabels in the same order; the trailing colons are part of the texts.
enum DisplayPart
{
    PowerLineText,
    IrCutText,
    DayTimeText,
    NightTimeText,
    DayToNightText,
    NightToDayText,
    RotationText,
    SceneText
};

// No enum is defined for the lists from here on; their parts are picked by position alone.
constexpr int kIrCutModesId = 990994;
constexpr const char* kIrCutModes = "Auto|Day|Night|Schedule";

constexpr int kWeekdaysId = 990997;
constexpr const char* kWeekdays = "Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday";

constexpr int kCompensationId = 990999;
constexpr const char* kCompensation = "Off|BLC|WDR|HLC";

} // namespace PreviewTexts
