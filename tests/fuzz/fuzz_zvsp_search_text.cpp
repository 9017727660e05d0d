// The text of a raw search answer: JSON when it parses as an object, otherwise the ';' field list;
// the same list follows the status byte of a modify answer.
#include "ZvspFuzzSupport.h"
#include "discovery/codec/ZvspSearchAnswer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZvspFuzz::quietMessages();
    const char* text = reinterpret_cast<const char*>(data);

    ZvIpcInfo search;
    ZvspSearchAnswer::parse(text, size, search);
    ZvspFuzz::requireBounded(search);

    ZvIpcInfo modify;
    ZvspSearchAnswer::parseLegacy(text, size, ZvspSearchAnswer::ListContext::Modify, modify);
    ZvspFuzz::requireBounded(modify);
    if (modify.httpEnable > 1 || modify.httpsEnable > 1 || modify.wifiConflict > 1)
        __builtin_trap();
    return 0;
}
