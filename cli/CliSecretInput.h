#pragma once

#include <QByteArray>
#include <QTextStream>
#include <optional>

// Secrets reach the commands on standard input, never as arguments, where other users of the
// machine could read them. On a terminal the echo is off while the user types.
namespace CliSecretInput {

// One line of standard input without its line end; prompt goes to err when input is a terminal.
// A line with a NUL byte is refused (nothing, after saying so on err): the secret would end there for
// some of its users and not for others, so what the user meant is unknown.
std::optional<QByteArray> readLine(QTextStream& err, const char* prompt);

} // namespace CliSecretInput
