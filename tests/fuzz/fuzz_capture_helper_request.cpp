// Whatever can start the capture helper speaks to it: no byte stream may crash it, make it open an
// adapter after the first request, or put a frame on the wire that is not of the program's two protocols
// from the adapter's own address.
#include "discovery/capture/CaptureHelperServer.h"
#include "discovery/capture/ZvspMemoryCapture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const quint8 kMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    ZvspFixedAdapterTable table;
    ZvspAdapterTableEntry eth0;
    eth0.name = "eth0";
    std::memcpy(eth0.hardwareAddress, kMac, 6);
    table.entries = {eth0};
    MemoryCaptureNetwork network(1);
    {
        CaptureHelperServer server(
            network, table, [](const QByteArray&) {}, [] {});
        server.feed(reinterpret_cast<const char*>(data), size);
        if (network.openDevices().size() > 1)
            __builtin_trap();
    }
    for (const QByteArray& frame : network.sentFrames()) {
        if (!CaptureHelperServer::isOwnEthertype(frame.constData(), static_cast<std::size_t>(frame.size())) ||
            std::memcmp(frame.constData() + 6, kMac, 6) != 0)
            __builtin_trap();
    }
    return 0;
}
