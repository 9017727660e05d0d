/*
 * Supplies the English fallback text of each calculator message id and renders a CalcMessage in
 * the current language. text() asks langText for the catalogue entry of the id, with
 * calcMessageDefault as the fallback, and then fills "%1" with the message's argument when the
 * chosen text has that placeholder.
 */
#include "calculator/CalcMessages.h"

#include "base/Language.h"

#include <QHash>

QString calcMessageDefault(int id)
{
    // The static table is built on the first call and shared by all later calls.
    static const QHash<int, const char*> defaults{
        {CalcMsg::Warning, "Warning"},
        {CalcMsg::Prompt, "Prompt"},
        {CalcMsg::ChannelLimit, "Maximum channel number 1024,can still add up to %1 channels!"},
        {CalcMsg::NoChannel, "Please Add One Channel At least!"},
        {CalcMsg::NoChannelChosen, "Please Choose One Channel At least!"},
        {CalcMsg::CopiedToChannels, "Has been copied to the selected channel!"},
        {CalcMsg::ConfirmDeletion, "Are you sure you want to do the deletion?"},
        {CalcMsg::NoChannelToDelete, "No channel to delete!"},
        {CalcMsg::DiskTooLarge, "Hard disk maximum capacity 67000000 GB!"},
        {CalcMsg::PeriodTooLong, "Recording time should less than 365 days!"},
        {CalcMsg::HoursTooMany, "Record Time can't be more than 24 hours every day"},
        {CalcMsg::NoChannelToCalculate, "Please select at least one channel to calculate!"},
        {CalcMsg::DiskZero, "Hard disk size should be larger than 0 GB"},
        {CalcMsg::HoursZero, "Record Time should be more than 0 hours every day"},
        {CalcMsg::PeriodZero, "Video recording time should be more than 0 days"},
        {CalcMsg::CalculateFirst, "Please perform the calculation first."},
        {CalcMsg::NothingToExport, "Please add exported data first"},
        {CalcMsg::ExportFailed, "Export Failed"},
        {CalcMsg::ExportDone, "Export Successfully."},
        {CalcMsg::NoRecorderRow, "Please add one NVR at least!"},
        {CalcMsg::NoRecorderRowChosen, "Please select one NVR at least to calculate!"},
        {CalcMsg::NoCameraRate, "Please Select IPC Bitrate!"},
        {CalcMsg::TooManyRecorders, "NVR Maximum number can not exceed 500000!"},
        {CalcMsg::RecorderBandwidthTooSmall, "The NVR %1 Maximum Bitrate is 20M"},
        {CalcMsg::NoRecorderToDelete, "No NVR to delete!"},
        {CalcMsg::NoRecorderChosenToDelete, "Please select one NVR at least to delete!"},
        {CalcMsg::NoCameraRow, "Please add one IPC at least!"},
        {CalcMsg::NoCameraRowChosen, "Please select one IPC at least to calculate!"},
        {CalcMsg::CameraListEmpty, "The IPC list is empty!"},
        {CalcMsg::CameraRatesZero, "The main rate and time rate of IPC can not be 0 at the same time!"},
        {CalcMsg::CameraRateTooHigh, "Sum of the bit rate of IPC %1 should less than the NVR support rate!"},
        {CalcMsg::TooManyCameras, "The maximum number of IPC should not exceed 100000"},
        {CalcMsg::NoCameraToDelete, "No IPC to delete!"},
        {CalcMsg::NoCameraChosenToDelete, "Please select one IPC at least to delete!"},
    };
    // Any id missing from the table, CalcMsg::None included, yields an empty string.
    return QString::fromUtf8(defaults.value(id, ""));
}

QString CalcMessage::text() const
{
    const QString text = langText(id, calcMessageDefault(id));
    // arg is applied only when the text holds "%1", so texts without a placeholder come back
    // unchanged and any argument is ignored.
    return text.contains(QLatin1String("%1")) ? text.arg(argument) : text;
}
