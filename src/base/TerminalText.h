#pragma once

#include <QString>

// Texts from devices shown on a terminal: a device name is chosen by whoever controls the device, and
// control characters in it (escape sequences, bells, carriage returns) would steer the terminal
// instead of being read. Each one is shown as an escape instead: "\x1B" for ESC, "\u0085" for the
// control characters above 0x7F.
namespace TerminalText {

QString printable(const QString& text);

} // namespace TerminalText
