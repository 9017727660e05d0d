#pragma once

#include <QByteArray>
#include <QTextStream>
#include <optional>

// Secrets reach the commands on standard input, never as arguments, where other users of the
// machine could read them. On a terminal the echo is off while the user types.
namespace CliSecretInput {

// What a caller reports when a line is refused.
inline const char* const kNulRefused = "refused a secret that holds a NUL byte";

// One line of standard input without its line end; prompt goes to err when input is a terminal.
// A line with a NUL byte is refused (nothing): the secret would end there for some of its users and
// not for others, so what the user meant is unknown.
std::optional<QByteArray> readLine(QTextStream& err, const char* prompt);

// A new secret: on a terminal it is asked for twice, since a typo would set a password nobody knows;
// *mismatch tells whether the two differed (the result is then empty). From a pipe, one line.
// Nothing when a line is refused.
std::optional<QByteArray> readNewSecret(QTextStream& err, const char* prompt, const char* repeatPrompt,
                                        bool* mismatch);

} // namespace CliSecretInput
