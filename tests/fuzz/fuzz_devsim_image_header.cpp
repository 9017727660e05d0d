// The simulated cameras read the header of whatever image is uploaded to them: any bytes must be
// refused or read without harm, and a header read back is read the same way again.
#include "SimFirmwareImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    SimFirmwareImage::Header header;
    if (!SimFirmwareImage::parse(bytes, header))
        return 0;
    SimFirmwareImage::Header again;
    if (!SimFirmwareImage::parse(SimFirmwareImage::header(header), again) || again.parts != header.parts ||
        again.size != header.size)
        __builtin_trap();
    return 0;
}
