// kestrix-capture: the only part of Kestrix Tools that holds the capture rights (cap_net_raw and
// cap_net_admin). The program starts it with a socket as standard input and output, names the adapters
// to open, and from then on the helper, with no rights left, installs only the program's own capture
// filters, relays the frames they let through and sends only frames of the program's two protocols.
// It ends when the program's end of the socket closes.
#include "discovery/capture/CaptureHelperProtocol.h"
#include "discovery/capture/CaptureHelperServer.h"
#include "discovery/capture/ZvspPcapCapture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool holdsCaptureRights()
{
    cap_t current = cap_get_proc();
    if (current == nullptr)
        return false;
    cap_flag_value_t raw = CAP_CLEAR;
    cap_get_flag(current, CAP_NET_RAW, CAP_EFFECTIVE, &raw);
    cap_free(current);
    return raw == CAP_SET;
}

// Open capture sockets need no rights to filter, read and send, so every right goes, for good.
void dropAllRights()
{
    cap_t none = cap_init();
    const bool dropped = none != nullptr && cap_set_proc(none) == 0;
    cap_free(none);
    if (!dropped || cap_reset_ambient() != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        std::fputs("kestrix-capture: cannot give up the capture rights\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

void writeAll(const QByteArray& message)
{
    const char* data = message.constData();
    std::size_t left = static_cast<std::size_t>(message.size());
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        // The program is gone; reading its end of the socket ends the helper.
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    writeAll(CaptureHelperProtocol::encode(CaptureHelperProtocol::Hello, 0, holdsCaptureRights() ? 1 : 0));
    PcapCaptureOpener opener;
    CaptureHelperServer server(opener, ZvspAdapterTable::system(), writeAll, dropAllRights);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !server.feed(buffer, static_cast<std::size_t>(got)))
            break;
    }
    return 0;
}
