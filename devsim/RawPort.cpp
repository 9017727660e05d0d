/*
 * Opens two live pcap handles on one interface. The capture handle is filtered, reads only inbound
 * frames, does not block, and is read by a background thread that passes each captured frame to
 * the handler on that thread. The sender handle is used only to inject frames. Close stops and
 * joins the thread before it frees either handle, and each failing step of open calls close to
 * free what was already opened.
 */
#include "RawPort.h"

#include <pcap/pcap.h>
#include <poll.h>

RawPort::~RawPort()
{
    close();
}

bool RawPort::open(const QString& interface, FrameHandler handler, QString& error, const char* filter,
                   bool promiscuous)
{
    char errorText[PCAP_ERRBUF_SIZE] = {};
    const QByteArray name = interface.toLocal8Bit();
    m_capture = pcap_open_live(name.constData(), 65536, promiscuous ? 1 : 0, 100, errorText);
    // The sender is opened only when the capture handle succeeded. It is never read here, so its
    // capture length of 64 bytes does not limit what send can inject.
    m_sender = m_capture ? pcap_open_live(name.constData(), 64, 0, 100, errorText) : nullptr;
    if (!m_capture || !m_sender) {
        error = QStringLiteral("cannot open %1: %2").arg(interface, QString::fromLocal8Bit(errorText));
        close();
        return false;
    }
    // Only inbound frames are read, so our own answers never come back as requests.
    bpf_program program{};
    if (pcap_compile(m_capture, &program, filter, 1, PCAP_NETMASK_UNKNOWN) != 0 ||
        pcap_setfilter(m_capture, &program) != 0) {
        error = QStringLiteral("cannot filter %1: %2")
                    .arg(interface, QString::fromLocal8Bit(pcap_geterr(m_capture)));
        // The compiled program is freed on both paths: after a failed compile or filter, and after
        // the filter is installed.
        pcap_freecode(&program);
        close();
        return false;
    }
    pcap_freecode(&program);
    pcap_setdirection(m_capture, PCAP_D_IN);
    // The library's read time-out does not end a wait when nothing arrives: wait ourselves.
    if (pcap_setnonblock(m_capture, 1, errorText) != 0) {
        error = QStringLiteral("cannot use %1: %2").arg(interface, QString::fromLocal8Bit(errorText));
        close();
        return false;
    }
    m_handler = std::move(handler);
    m_running = true;
    m_thread = std::thread(&RawPort::captureLoop, this);
    return true;
}

bool RawPort::send(const QByteArray& frame)
{
    return m_sender &&
           pcap_inject(m_sender, frame.constData(), static_cast<size_t>(frame.size())) == frame.size();
}

void RawPort::close()
{
    // Cleared before the join so that the loop sees it within one 100 ms poll and returns. When
    // open fails there is no thread yet, and only the handles are freed.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_capture)
        pcap_close(m_capture);
    if (m_sender)
        pcap_close(m_sender);
    m_capture = nullptr;
    m_sender = nullptr;
}

void RawPort::captureLoop()
{
    while (m_running) {
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        // Gives 1 for a frame, 0 when nothing is waiting (the handle does not block), and a
        // negative value on error.
        int status = pcap_next_ex(m_capture, &header, &data);
        if (status == 0) {
            // Waits up to 100 ms for the descriptor to become readable, then tries once more. This
            // caps how long close can wait for the thread.
            pollfd ready{pcap_get_selectable_fd(m_capture), POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0)
                status = pcap_next_ex(m_capture, &header, &data);
        }
        // A read error ends the thread while m_running stays true, so later frames are lost until
        // close and open are called again.
        if (status < 0)
            break;
        if (status == 1)
            m_handler(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(header->caplen)));
    }
}
