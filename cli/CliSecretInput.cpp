#include "CliSecretInput.h"

#include <QFile>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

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

QByteArray CliSecretInput::readLine(QTextStream& err, const char* prompt)
{
    EchoOff echoOff;
    if (echoOff.active()) {
        err << prompt;
        err.flush();
    }
    QFile input;
    QByteArray line;
    if (input.open(stdin, QIODevice::ReadOnly))
        line = input.readLine();
    if (echoOff.active())
        err << '\n';
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

QByteArray CliSecretInput::readNewSecret(QTextStream& err, const char* prompt, const char* repeatPrompt,
                                         bool* mismatch)
{
    *mismatch = false;
    QByteArray first = readLine(err, prompt);
    if (!isatty(STDIN_FILENO))
        return first;
    if (readLine(err, repeatPrompt) == first)
        return first;
    *mismatch = true;
    return {};
}
