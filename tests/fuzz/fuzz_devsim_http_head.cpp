// The simulator reads request heads from whatever connects to it: any bytes must be refused or read
// without harm.
#include "SimHttpHead.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    SimHttpHead head;
    if (SimHttpHeadParser::parse(bytes, head) &&
        (head.contentLength < 0 || !head.target.startsWith('/') || head.path.contains('?')))
        __builtin_trap();
    return 0;
}
