#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>

// One open raw capture on one adapter. The capture loop reads with next() while other threads send;
// implementations allow exactly that much concurrency. Closing happens in the destructor at the latest.
class CaptureHandle
{
public:
    enum class Next
    {
        Frame,
        Timeout,
        Error
    };

    static constexpr int kSnapshotLength = 65536;
    static constexpr int kReadTimeoutMs = 100;

    virtual ~CaptureHandle() = default;

    // Compiles the filter (optimised, netmask 0xffffff) and installs it; -1 after logging
    // "Error compiling filter: wrong syntax.\n" or "Error setting the filter\n".
    virtual int setFilter(const QString& filter) = 0;
    // Waits up to the read time-out for one frame. The bytes stay valid until the next call.
    virtual Next next(const char** data, std::size_t* size) = 0;
    // 0 when the frame went out.
    virtual int send(const char* data, std::size_t size) = 0;
    int send(const QByteArray& frame)
    {
        return send(frame.constData(), static_cast<std::size_t>(frame.size()));
    }
    // The capture library's text for the last failure.
    virtual QString errorText() const = 0;
    virtual void close() = 0;
};

// Opens captures by device name: the packet-capture library, or an in-memory network in tests.
class CaptureOpener
{
public:
    virtual ~CaptureOpener() = default;
    // Null, after logging the device name, "Init Pcap Fail.nUnable to Open Adapter." and the library's
    // text (also stored in errorText when given), when the device cannot be opened.
    virtual std::unique_ptr<CaptureHandle> open(const QString& deviceName, QString* errorText = nullptr) = 0;

    // The program's way to capture (CaptureRoute): the helper, or libpcap in this process.
    static CaptureOpener& system();
    // The same, with the adapters in promiscuous mode: for replies addressed to other stations' MACs.
    static CaptureOpener& promiscuous();
};

namespace ZvspCaptureFilter {

// The engine's filter: its own protocol, never its own frames.
QString forAdapter(const quint8* adapterMac);
// The filter an engine starts with, built from the MAC of the PCI adapter.
QString initial(const quint8* pciMac);

} // namespace ZvspCaptureFilter
