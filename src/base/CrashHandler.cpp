#include "base/CrashHandler.h"

#include <array>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeText(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Formats without the heap or stdio, which are not safe inside a signal handler.
void writeNumber(int fd, unsigned long long value, unsigned base)
{
    char buffer[32];
    int pos = sizeof(buffer) - 1;
    buffer[pos] = '\0';
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        buffer[--pos] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0 && pos > 0);
    if (base == 16) {
        buffer[--pos] = 'x';
        buffer[--pos] = '0';
    }
    writeText(fd, buffer + pos);
}

// The working directory may be shared with other users: a link planted at the record's name must not
// make a crash overwrite the file it points to, and a pipe there must not block the dying process.
// Only a regular file of this user with no other names is reused (emptied first); a new one is
// readable by its owner alone. Every call here is async-signal-safe.
int openCrashRecord()
{
    const int fd = ::open("dump.dmp", O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat record
    {
    };
    if (::fstat(fd, &record) != 0 || !S_ISREG(record.st_mode) || record.st_nlink != 1 ||
        record.st_uid != ::geteuid() || ::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void onFatalSignal(int signo, siginfo_t* info, void* /*context*/)
{
    const int fd = openCrashRecord();
    if (fd >= 0) {
        writeText(fd, "Kestrix Tools crash record\nsignal: ");
        writeNumber(fd, static_cast<unsigned>(signo), 10);
        writeText(fd, "\ncode: ");
        writeNumber(fd, static_cast<unsigned>(info ? info->si_code : 0), 10);
        writeText(fd, "\naddress: ");
        writeNumber(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
        writeText(fd, "\npid: ");
        writeNumber(fd, static_cast<unsigned long long>(::getpid()), 10);
        writeText(fd, "\nthread: ");
        writeNumber(fd, static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
        writeText(fd, "\nbacktrace:\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // SA_RESETHAND restored the default action: raising again ends the process with this signal.
    ::raise(signo);
}

} // namespace

void installCrashHandler()
{
    // The first backtrace() call loads the unwinder; do it now rather than inside the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // A stack overflow leaves no stack to run the handler on: give the main thread a spare one.
    static std::array<char, 64 * 1024> alternateStack;
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signo : kFatalSignals)
        ::sigaction(signo, &action, nullptr);
}
