#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The fixed choices that the calculator pages offer: bitrate ladders, frame sizes, codecs, frame
// rates, and the primary-stream bitrate that suits a frame size, codec and frame rate.
namespace BitrateTables {

// The 19 primary bitrates (kbps), ascending.
const QVector<int>& primaryLadder();
// The 10 secondary bitrates (kbps) of the camera and recorder calculators, 0 first.
const QVector<int>& secondaryLadder();

// Ladder texts: bare numbers for the disk calculator, "<n>kbps" for the camera and recorder pages.
QStringList bareLadderTexts();
QStringList primaryRateTexts();
QStringList secondaryRateTexts();

// Index of the prompt item that follows the ladder entries in the rate combo boxes.
constexpr int primaryPromptIndex = 19;
constexpr int secondaryPromptIndex = 10;
// A rate selector left on its prompt item.
constexpr int rateNotChosen = -1;

// Combo-box index -> kbps: ladder value, rateNotChosen for the prompt item, 0 for anything else.
int primaryRateOfIndex(int index);
int secondaryRateOfIndex(int index);

const QStringList& primaryFrameSizes();
const QStringList& secondaryFrameSizes();
const QStringList& videoCodecs(); // "H.264" (index 0), "H.265" (index 1)
constexpr int codecH264 = 0;
constexpr int codecH265 = 1;
constexpr int minFrameRate = 1;
constexpr int maxFrameRate = 120;
QStringList frameRateTexts(); // "1" .. "120"

// Preselection after a secondary frame-size change.
constexpr int secondaryDefaultFrameRate = 25;
constexpr int secondaryDefaultBitrate = 512;

// The primary bitrate (kbps) to preselect for a frame size, codec and frame rate, or 0 when none
// applies (unknown size, or a frame-rate dependent size above 120 fps): the caller then keeps the
// previous selection.
int primaryBitratePreset(const QString& frameSize, int codec, int frameRate);

} // namespace BitrateTables
