/*
 * Opens a live libpcap capture on a named adapter and wraps it in a CaptureHandle that filters,
 * reads and sends raw frames. open puts the capture in non-blocking mode, so when the library has
 * nothing ready, next waits with poll itself and reports Frame, Timeout or Error. Each failing
 * call keeps the library's message for errorText. close releases the capture once, and every later
 * call then fails at once.
 */
#include "discovery/capture/ZvspPcapCapture.h"

#include "discovery/capture/BpfFilter.h"

#include <QDebug>
#include <pcap/pcap.h>
#include <poll.h>

namespace {

class PcapCaptureHandle final : public CaptureHandle
{
public:
    explicit PcapCaptureHandle(pcap_t* capture) : m_capture(capture) {}
    // Destruction closes the capture. close clears the pointer, so a capture already closed by
    // hand is not released again here.
    ~PcapCaptureHandle() override { close(); }
    PcapCaptureHandle(const PcapCaptureHandle&) = delete;
    PcapCaptureHandle& operator=(const PcapCaptureHandle&) = delete;

    int setFilter(const QString& filter) override
    {
        if (m_capture == nullptr)
            return -1;
        BpfFilter compiled;
        if (!compiled.compile(filter, m_capture)) {
            m_error = compiled.errorText();
            return -1;
        }
        // The library keeps its own copy of an installed program, so ours is freed on return.
        if (pcap_setfilter(m_capture, static_cast<bpf_program*>(compiled.program())) != 0) {
            m_error = QString::fromLocal8Bit(pcap_geterr(m_capture));
            qDebug().noquote() << "Error setting the filter\n";
            return -1;
        }
        return 0;
    }

    Next next(const char** data, std::size_t* size) override
    {
        if (m_capture == nullptr)
            return Next::Error;
        pcap_pkthdr* header = nullptr;
        const u_char* bytes = nullptr;
        int status = pcap_next_ex(m_capture, &header, &bytes);
        // In non-blocking mode zero means no packet is ready. One poll of at most kReadTimeoutMs
        // follows, then a single retry; if that also gives zero, the result is Timeout.
        if (status == 0) {
            // The library's own read time-out does not end a wait when nothing arrives at all (memory-
            // mapped capture): the handle is non-blocking and the wait is ours.
            pollfd ready{pcap_get_selectable_fd(m_capture), POLLIN, 0};
            if (::poll(&ready, 1, kReadTimeoutMs) > 0)
                status = pcap_next_ex(m_capture, &header, &bytes);
        }
        if (status == 0)
            return Next::Timeout;
        // A negative status covers both read errors and a broken loop, and both end as Error with
        // the library's message.
        if (status < 0) {
            m_error = QString::fromLocal8Bit(pcap_geterr(m_capture));
            return Next::Error;
        }
        *data = reinterpret_cast<const char*>(bytes);
        *size = header->caplen;
        return Next::Frame;
    }

    int send(const char* data, std::size_t size) override
    {
        if (m_capture == nullptr)
            return -1;
        if (pcap_sendpacket(m_capture, reinterpret_cast<const u_char*>(data), static_cast<int>(size)) != 0) {
            m_error = QString::fromLocal8Bit(pcap_geterr(m_capture));
            return -1;
        }
        return 0;
    }

    QString errorText() const override { return m_error; }

    // Clearing the pointer makes repeated calls do nothing, the destructor's call included.
    void close() override
    {
        if (m_capture != nullptr)
            pcap_close(m_capture);
        m_capture = nullptr;
    }

private:
    pcap_t* m_capture;
    QString m_error;
};

} // namespace

std::unique_ptr<CaptureHandle> PcapCaptureOpener::open(const QString& deviceName, QString* errorText)
{
    // The buffer starts zero-filled, so a failure that writes no message still gives an empty,
    // terminated text.
    char error[PCAP_ERRBUF_SIZE] = {};
    const QByteArray name = deviceName.toUtf8();
    pcap_t* capture = pcap_open_live(name.constData(), CaptureHandle::kSnapshotLength, m_promiscuous ? 1 : 0,
                                     CaptureHandle::kReadTimeoutMs, error);
    if (capture == nullptr) {
        qDebug().noquote() << deviceName << "Init Pcap Fail.nUnable to Open Adapter." << error;
        if (errorText != nullptr)
            *errorText = QString::fromLocal8Bit(error);
        return nullptr;
    }
    // If non-blocking mode cannot be set, the capture just opened is closed before returning, so
    // the caller never gets a handle whose reads could wait without end.
    if (pcap_setnonblock(capture, 1, error) != 0) {
        qDebug().noquote() << deviceName << "Init Pcap Fail.nUnable to Open Adapter." << error;
        if (errorText != nullptr)
            *errorText = QString::fromLocal8Bit(error);
        pcap_close(capture);
        return nullptr;
    }
    return std::make_unique<PcapCaptureHandle>(capture);
}
