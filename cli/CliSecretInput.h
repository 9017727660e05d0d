#pragma once

#include <QByteArray>
#include <QTextStream>

// Secrets reach the commands on standard input, never as arguments, where other users of the
// machine could read them. On a terminal the echo is off while the user types.
namespace CliSecretInput {

// One line of standard input without its line end; prompt goes to err when input is a terminal.
QByteArray readLine(QTextStream& err, const char* prompt);

// A new secret: on a terminal it is asked for twice, since a typo would set a password nobody knows;
// *mismatch tells whether the two differed (the result is then empty). From a pipe, one line.
QByteArray readNewSecret(QTextStream& err, const char* prompt, const char* repeatPrompt, bool* mismatch);

} // namespace CliSecretInput
