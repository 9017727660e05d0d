#include "FloodSender.h"

#include "discovery/codec/ZvspFrames.h"
#include "discovery/codec/ZvspSearchAnswer.h"

#include <chrono>
#include <pcap/pcap.h>

namespace {

constexpr quint8 kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
// Never more than this many frames at once when the sender fell behind.
constexpr quint64 kMaxBurst = 1000;

// The answer of flood device number n: a locally administered MAC (06:...) and an address outside the
// fleet's subnets, activated, so that it would be listed in every table.
QByteArray floodFrame(quint64 n)
{
    ZvIpcInfo record;
    const quint8 mac[6] = {0x06,
                           0xf1,
                           static_cast<quint8>(n >> 24),
                           static_cast<quint8>(n >> 16),
                           static_cast<quint8>(n >> 8),
                           static_cast<quint8>(n)};
    std::copy(mac, mac + 6, record.mac);
    ZvText::copy(record.ipv4Address,
                 QStringLiteral("198.19.%1.%2").arg((n >> 8) & 0xff).arg(n & 0xff).toLatin1());
    ZvText::copy(record.subnetMask, QByteArray("255.255.0.0"));
    ZvText::copy(record.model, QByteArray("FLOOD"));
    ZvText::copy(record.deviceName, QByteArray("flood"));
    record.httpPort = 80;
    record.activeStatus = 1;
    return ZvspFrames::build(kBroadcast, mac, ZvspFrames::SearchAnswer, ZvspSearchAnswer::buildJson(record));
}

} // namespace

FloodSender::~FloodSender()
{
    stop();
}

bool FloodSender::start(const QString& interface, int framesPerSecond, QString& error)
{
    char errorText[PCAP_ERRBUF_SIZE] = {};
    m_handle = pcap_open_live(interface.toLocal8Bit().constData(), 64, 0, 100, errorText);
    if (!m_handle) {
        error = QStringLiteral("cannot open %1 for the flood: %2")
                    .arg(interface, QString::fromLocal8Bit(errorText));
        return false;
    }
    m_rate = framesPerSecond;
    m_running = true;
    m_thread = std::thread(&FloodSender::sendLoop, this);
    return true;
}

void FloodSender::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_handle)
        pcap_close(m_handle);
    m_handle = nullptr;
}

void FloodSender::sendLoop()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    quint64 n = 0;
    while (m_running) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const quint64 due = static_cast<quint64>(seconds * m_rate);
        // Behind by more than a burst (the machine was busy): skip ahead rather than catch up at once.
        if (due > n + kMaxBurst)
            n = due - kMaxBurst;
        for (; n < due && m_running; ++n) {
            const QByteArray frame = floodFrame(n);
            if (pcap_inject(m_handle, frame.constData(), static_cast<size_t>(frame.size())) == frame.size())
                ++m_sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
