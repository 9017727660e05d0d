#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

struct pcap;

// The simulator's raw Ethernet access on one interface: a capture thread that hands every inbound request
// frame its filter passes (by default ZVSP: ethertype 0x0809, broadcast) to a callback, and a second
// handle for sending.
class RawPort
{
public:
    using FrameHandler = std::function<void(QByteArray frame)>;

    RawPort() = default;
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;
    ~RawPort();

    static constexpr const char* kZvspFilter = "ether proto 0x0809 and ether broadcast";

    // Opens both handles and starts the capture thread; false with a message on failure. Frames sent to
    // other MACs than the interface's are seen only in promiscuous mode.
    bool open(const QString& interface, FrameHandler handler, QString& error,
              const char* filter = kZvspFilter, bool promiscuous = false);
    bool send(const QByteArray& frame);
    void close();

private:
    void captureLoop();

    pcap* m_capture = nullptr;
    pcap* m_sender = nullptr;
    FrameHandler m_handler;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
