// "format=inf" replies of the camera CGI come from the LAN: any bytes must parse without harm, and
// every kept line has exactly one "=".
#include "sdk/InfReply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QMap<QString, QString> values = InfReply::parse(bytes);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().contains(QLatin1Char('=')) || it.value().contains(QLatin1Char('=')))
            __builtin_trap();
    }
    int mount = 0;
    int display = 0;
    InfReply::parseFisheyeMode(bytes, mount, display);
    return 0;
}
