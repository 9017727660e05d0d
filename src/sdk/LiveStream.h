#pragma once

#include "LivePicture.h"
#include "StreamWatchdog.h"
#include "base/Clock.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One live RTSP stream on a thread of its own: opened over TCP without probing or buffering, decoded
// (H.264, H.265) in low-delay mode, converted to RGB24 and handed to the sink on that thread. A stream
// that stalls or ends is reopened under the watchdog's rules until stop(). stop() returns promptly even
// while an open or a read is blocked, and the sink is never called after it returned.
class LiveStream
{
public:
    using Sink = std::function<void(const LivePicture&)>;

    // address: the stream's address with its credentials (a secret; it is never logged).
    LiveStream(QByteArray address, Sink sink, const Clock& clock = Clock::system());
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // Starts the thread and waits for the first open: true once the stream is open, false when that
    // failed or stop() came first (the thread has then ended).
    bool start();
    // Ends the stream; latched, so a stop during start() makes start() fail. Not from the sink.
    void stop();

    // Opens that the stream made after its first, for the watchdog's tests and the benchmark.
    int reopenCount() const { return m_reopens.load(); }

private:
    enum class Outcome
    {
        OpenFailed,
        Ended // opened, then ended by an error, the end of the stream, a stall or stop()
    };
    void run();
    Outcome playOnce();
    bool waitBackoff(qint64 ms);
    void reportFirstOpen(bool opened);
    static int interrupted(void* self);

    const QByteArray m_address;
    const Sink m_sink;
    const Clock& m_clock;
    StreamWatchdog m_watchdog;
    std::atomic_bool m_abort{false};
    std::atomic_int m_reopens{0};

    std::mutex m_stopMutex; // held while a stop joins the thread, so a second stop waits for it
    std::mutex m_mutex;
    std::condition_variable m_changed;
    enum class FirstOpen
    {
        Pending,
        Opened,
        Failed
    } m_firstOpen = FirstOpen::Pending;
    std::thread m_thread;
};
