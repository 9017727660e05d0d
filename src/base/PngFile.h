#pragma once

#include <QByteArray>

// PNG images written by hand on zlib, so that the core and the command line need no image library.
namespace PngFile {

// A PNG file of an RGB24 picture (3 bytes per pixel, rows without padding): 8 bits per channel, no
// interlacing, every row unfiltered. Empty for a size below 1 or when rgb is too short.
QByteArray fromRgb24(const QByteArray& rgb, int width, int height);

} // namespace PngFile
