#pragma once

#include <QString>
#include <QVector>

// The rules that keep a stream's settings consistent while they are edited, shared by the video page
// and the command line.
namespace VideoStreamRules {

// The bit rates offered, in kbps.
const QVector<int>& bitrateEntries();

// The bit rate a stream gets after its frame size or codec changed, or 0 when it keeps its own (MJPEG,
// MPEG4 and sizes without a default).
int defaultBitrate(int width, int height, const QString& codec);

struct IFrameCheck
{
    int value = 0;          // the value to use
    bool corrected = false; // value differs from the one given
    int messageId = 0;      // the catalogue message that says why
    QString message;
};

// The largest I-frame interval the model takes: 120, 240 for models with "Q", 180 for models with "T".
int iFrameLimit(const QString& model);
// An interval outside 1..limit is moved to the nearer end, with the model's message.
IFrameCheck checkIFrame(int value, const QString& model);

// The profile entries "Base", "Main", "High" by index, and the numbers the camera uses for them.
int profileIndex(int profileNumber);
int profileNumber(int index);
QString profileName(int profileNumber);

// The frame-rate entry to select after a size change: the highest the size allows, or current when the
// list is empty.
int frameRateIndex(int maxFrameRate, int listLength, int current);

// Width and height from a frame-size entry such as "1080P(1920*1080)" or "640*360".
bool parseFrameSize(const QString& entry, int& width, int& height);

} // namespace VideoStreamRules
