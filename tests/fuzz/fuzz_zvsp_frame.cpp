// Captured raw frames come from any machine on the segment: every byte sequence must be refused or
// decoded into bounded records, on the PC side and on the device side alike.
#include "ZvspFuzzSupport.h"
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspFrames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZvspFuzz::quietMessages();
    static const quint8 adapter[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const char* bytes = reinterpret_cast<const char*>(data);

    ZvspAnswer answer;
    if (ZvspAnswers::decodeFrame(bytes, size, adapter, answer))
        ZvspFuzz::requireBounded(answer.record);

    ZvspFrames::Frame frame;
    if (ZvspFrames::parse(bytes, size, frame)) {
        if (frame.payload + frame.payloadSize != bytes + size)
            __builtin_trap();
        ZvspFrames::ModifyRequestFields fields;
        ZvspFrames::parseModifyRequest(frame, fields);
    }
    return 0;
}
