#pragma once

#include <QString>
#include <atomic>
#include <thread>

struct pcap;

// A hostile host for tests and benchmarks: raw search answers, each from a fresh source MAC, broadcast
// at a steady rate, as a machine on the LAN could send to make the program keep ever more devices.
class FloodSender
{
public:
    FloodSender() = default;
    FloodSender(const FloodSender&) = delete;
    FloodSender& operator=(const FloodSender&) = delete;
    ~FloodSender();

    // Starts sending framesPerSecond frames on interface; false with a message on failure.
    bool start(const QString& interface, int framesPerSecond, QString& error);
    void stop();
    quint64 sent() const { return m_sent; }

private:
    void sendLoop();

    pcap* m_handle = nullptr;
    int m_rate = 0;
    std::atomic<bool> m_running{false};
    std::atomic<quint64> m_sent{0};
    std::thread m_thread;
};
