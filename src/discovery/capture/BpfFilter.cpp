/*
 * Owns one compiled pcap filter program: compile() frees any earlier program before building the
 * new one, matches() runs it over a single frame, program() lends it out for installing, and the
 * destructor frees it.
 */
#include "discovery/capture/BpfFilter.h"

#include <QDebug>
#include <pcap/pcap.h>

struct BpfFilter::Impl
{
    bpf_program program{};
    bool compiled = false;
    QString error;

    void release()
    {
        if (compiled)
            pcap_freecode(&program);
        compiled = false;
    }
};

BpfFilter::BpfFilter() : d(std::make_unique<Impl>()) {}

BpfFilter::~BpfFilter()
{
    d->release();
}

bool BpfFilter::compile(const QString& text, pcap* capture)
{
    d->release();
    // Without a live capture, a dead Ethernet handle with a 65536-byte snap length is used for
    // compiling and is closed on return.
    std::unique_ptr<pcap_t, void (*)(pcap_t*)> dead(nullptr, pcap_close);
    if (capture == nullptr) {
        dead.reset(pcap_open_dead(DLT_EN10MB, 65536));
        capture = dead.get();
    }
    const QByteArray bytes = text.toUtf8();
    if (capture == nullptr || pcap_compile(capture, &d->program, bytes.constData(), 1, 0xffffff) != 0) {
        d->error = capture ? QString::fromLocal8Bit(pcap_geterr(capture)) : QStringLiteral("no capture");
        qDebug().noquote() << "Error compiling filter: wrong syntax.\n";
        return false;
    }
    d->compiled = true;
    return true;
}

bool BpfFilter::isCompiled() const
{
    return d->compiled;
}

bool BpfFilter::matches(const char* data, std::size_t size) const
{
    // With no compiled program, every frame passes.
    if (!d->compiled)
        return true;
    // caplen and len are both the buffer size, so the whole buffer is filtered as one complete
    // frame.
    pcap_pkthdr header{};
    header.caplen = static_cast<bpf_u_int32>(size);
    header.len = static_cast<bpf_u_int32>(size);
    return pcap_offline_filter(&d->program, &header, reinterpret_cast<const u_char*>(data)) != 0;
}

void* BpfFilter::program()
{
    return d->compiled ? &d->program : nullptr;
}

QString BpfFilter::errorText() const
{
    return d->error;
}
