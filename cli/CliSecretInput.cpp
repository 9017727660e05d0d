#include "CliSecretInput.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kMaxLineBytes = 64 * 1024;

// Turns off the terminal echo while a secret is typed, and back on whatever happens.
class EchoOff
{
public:
    EchoOff()
    {
        m_active = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (!m_active)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool active() const { return m_active; }

private:
    termios m_saved{};
    bool m_active = false;
};

} // namespace

std::optional<QByteArray> CliSecretInput::readLine(QTextStream& err, const char* prompt)
{
    EchoOff echoOff;
    if (echoOff.active()) {
        err << prompt;
        err.flush();
    }
    // Byte by byte from the descriptor: line readers built on C strings stop at a NUL byte and would
    // hand over a shorter secret than the one given.
    QByteArray line;
    char byte = 0;
    while (line.size() < kMaxLineBytes) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        line.append(byte);
        if (byte == '\n')
            break;
    }
    if (echoOff.active())
        err << '\n';
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.contains('\0'))
        return std::nullopt;
    return line;
}

std::optional<QByteArray> CliSecretInput::readNewSecret(QTextStream& err, const char* prompt,
                                                        const char* repeatPrompt, bool* mismatch)
{
    *mismatch = false;
    const std::optional<QByteArray> first = readLine(err, prompt);
    if (!first || !isatty(STDIN_FILENO))
        return first;
    const std::optional<QByteArray> again = readLine(err, repeatPrompt);
    if (!again)
        return again;
    if (*again == *first)
        return first;
    *mismatch = true;
    return QByteArray();
}
