#pragma once

#include <QtGlobal>
#include <cstddef>

// One decoded picture of a live stream: RGB24, 3 bytes per pixel, rows without padding.
struct LivePicture
{
    const unsigned char* rgb = nullptr;
    int width = 0;
    int height = 0;
    // When the camera captured it, in microseconds since the epoch, as its sender reports map the
    // stream's time stamps to its clock; -1 before the first report.
    qint64 captureUs = -1;
    // When the last packet of the picture was read from the network, in microseconds since the epoch:
    // what the picture's delay owes to this side starts here.
    qint64 arrivalUs = -1;
    // The stream's own time stamp of the picture (90 kHz units from the first picture), -1 unknown.
    qint64 streamTime = -1;
};

namespace LivePictureSize {

// A decoded size comes from the stream, so it bounds an allocation: larger than any camera sends.
constexpr int kMaxSide = 8192;

// Whether a picture of this size is taken at all.
constexpr bool allowed(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// The bytes of an RGB24 picture of an allowed size, computed without int overflow.
constexpr std::size_t rgbBytes(int width, int height)
{
    return std::size_t(width) * std::size_t(height) * 3u;
}

} // namespace LivePictureSize
