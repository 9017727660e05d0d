// Recorder control frames come from any machine on the segment: the reply reader on the PC side and the
// request reader on the simulator side must keep every record within its bounds for any bytes.
#include "nvr/raw/NvrRawCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    NvrRawReply reply;
    if (NvrRaw::parseReply(bytes, size, reply)) {
        if (reply.fields.size() > NvrRaw::kMaxReplyFields || reply.separators > NvrRaw::kMaxPayload)
            __builtin_trap();
        for (const QByteArray& field : reply.fields) {
            if (field.size() > NvrRaw::kMaxFieldChars)
                __builtin_trap();
        }
    }
    if (size > 0) {
        const QByteArray payload(bytes + 1, static_cast<int>(size - 1));
        NvrRaw::RequestFields fields;
        if (NvrRaw::splitRequestPayload(data[0] & 0x07, payload, fields) &&
            fields.authentication.size() != NvrRaw::kAuthSize)
            __builtin_trap();
    }
    return 0;
}
