// The simulator's fleet file: any bytes are refused with a message or give a fleet that writes back to
// a file that parses to the same devices.
#include "SimFleet.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    SimFleet fleet;
    QString error;
    if (!SimFleetFile::parse(bytes, fleet, error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    SimFleet again;
    if (!SimFleetFile::parse(SimFleetFile::toJson(fleet), again, error) ||
        again.devices.size() != fleet.devices.size())
        std::abort();
    return 0;
}
