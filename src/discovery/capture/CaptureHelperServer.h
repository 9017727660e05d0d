#pragma once

#include "discovery/capture/CaptureHelperProtocol.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspCapture.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BpfFilter;

// The privileged side of kestrix-capture: opens the adapters that the first request names, then gives up
// its rights, and from there on only installs the program's own capture filters and sends frames of the
// program's two ethertypes from the adapters it opened, with their own source MAC. Captured frames are
// relayed once a channel has its filter, never before (unfiltered, they would be any traffic at all),
// and each is checked against that filter again.
class CaptureHelperServer
{
public:
    using Writer = std::function<void(const QByteArray& message)>;

    // writer is called from several threads, one at a time; dropRights runs once, right after opening.
    CaptureHelperServer(CaptureOpener& opener, const ZvspAdapterTable& table, Writer writer,
                        std::function<void()> dropRights);
    ~CaptureHelperServer();
    CaptureHelperServer(const CaptureHelperServer&) = delete;
    CaptureHelperServer& operator=(const CaptureHelperServer&) = delete;

    // Handles the bytes that arrived from the program; false once the stream is broken, after which the
    // helper ends.
    bool feed(const char* data, std::size_t size);

    // Only these filters: the discovery filter (with any source MAC left out) and the recorder protocol's.
    static bool isOwnFilter(const QString& filter);
    // Ethernet frames of 14 to 1514 bytes whose ethertype is 0x0809 or 0x8008.
    static bool isOwnEthertype(const char* data, std::size_t size);

private:
    struct Channel
    {
        ~Channel();
        std::unique_ptr<CaptureHandle> handle;
        std::unique_ptr<BpfFilter> filter; // set once; frames are relayed from then on
        quint8 mac[6] = {};
        std::thread relay;
    };

    void handle(const CaptureHelperProtocol::Message& message);
    void open(const QByteArray& names);
    void setFilter(quint8 index, const QByteArray& text);
    void send(quint8 index, const QByteArray& frame);
    void relay(quint8 index);
    void reply(quint8 type, quint8 channel, qint8 status, const QString& text = QString());
    Channel* channel(quint8 index);

    CaptureOpener& m_opener;
    const ZvspAdapterTable& m_table;
    Writer m_writer;
    std::function<void()> m_dropRights;
    std::mutex m_writeMutex;
    CaptureHelperProtocol::Reader m_reader;
    std::vector<std::unique_ptr<Channel>> m_channels;
    bool m_opened = false;
    std::atomic<bool> m_running{true};
};
