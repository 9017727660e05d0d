#pragma once

#include <QString>
#include <cstddef>
#include <memory>

struct pcap;

// A compiled capture filter that frees itself. Compiled against a live capture, or for a plain
// Ethernet link when there is none (the in-memory network applies it frame by frame).
class BpfFilter
{
public:
    BpfFilter();
    ~BpfFilter();
    BpfFilter(const BpfFilter&) = delete;
    BpfFilter& operator=(const BpfFilter&) = delete;

    // Optimised, netmask 0xffffff; logs "Error compiling filter: wrong syntax.\n" and returns false
    // when the text does not compile (the library's text is then in errorText()).
    bool compile(const QString& text, pcap* capture = nullptr);
    bool isCompiled() const;
    bool matches(const char* data, std::size_t size) const;
    // The program for pcap_setfilter (a bpf_program*), null before a successful compile.
    void* program();
    QString errorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
