#pragma once

#include <QString>

// Catalogue ids of the texts that the calculators show (pages and command line alike).
namespace CalcMsg {
enum Id : int
{
    None = 0,
    Warning = 100013,
    Prompt = 102101,
    // Disk calculator
    ChannelLimit = 102001, // %1 = channels that can still be added
    NoChannel = 102200,
    NoChannelChosen = 102100,
    CopiedToChannels = 102102,
    ConfirmDeletion = 100025,
    NoChannelToDelete = 102016,
    DiskTooLarge = 103107,
    PeriodTooLong = 103108,
    HoursTooMany = 102204,
    NoChannelToCalculate = 100037,
    DiskZero = 102201,
    HoursZero = 102202,
    PeriodZero = 102203,
    CalculateFirst = 100049,
    NothingToExport = 100053,
    ExportFailed = 100043,
    ExportDone = 100054,
    // Camera-capacity calculator
    NoRecorderRow = 100021,
    NoRecorderRowChosen = 100022,
    NoCameraRate = 100014,
    TooManyRecorders = 100015,
    RecorderBandwidthTooSmall = 100016, // %1 = ID of the recorder row
    NoRecorderToDelete = 100019,
    NoRecorderChosenToDelete = 100020,
    // Recorder-count calculator
    NoCameraRow = 101018,
    NoCameraRowChosen = 101019,
    CameraListEmpty = 101007,
    CameraRatesZero = 101013,
    CameraRateTooHigh = 101008, // %1 = ID of the camera row
    TooManyCameras = 101009,
    NoCameraToDelete = 101016,
    NoCameraChosenToDelete = 101017,
};
} // namespace CalcMsg

// A message with its one optional argument; the text is looked up in the current language.
struct CalcMessage
{
    int id = CalcMsg::None;
    QString argument;

    CalcMessage() = default;
    CalcMessage(int messageId, const QString& arg = QString()) : id(messageId), argument(arg) {}

    bool isSet() const { return id != CalcMsg::None; }
    QString text() const;
};

// The English default of a calculator message id (empty for an unknown id).
QString calcMessageDefault(int id);
