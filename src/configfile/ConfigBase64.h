#pragma once

#include <QByteArray>

// The Base64 reading of the devices' encrypted export files. The devices' own reader is lenient, and
// files that it accepts must decode here to the same bytes: groups of four characters give three
// bytes; decoding stops at the first "=" in the third or fourth place of a group or at the end of the
// text (a short last group acts as if padded); a character outside the alphabet counts as 255, and
// its bits go into the output as they fall.
struct ConfigBase64
{
    QByteArray bytes;
    // False when the consumed text held characters outside the alphabet or ended in a short group:
    // devices write neither, so no password can be right for such text.
    bool wellFormed = true;
};

ConfigBase64 decodeConfigBase64(const QByteArray& text);
