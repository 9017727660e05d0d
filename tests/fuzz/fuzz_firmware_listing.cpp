// The firmware directory page and the update answer come from the network: any bytes must parse
// without harm, and no accepted row may name a file outside the firmware folder or another host.
#include "online/FirmwareListing.h"
#include "online/OnlineSettings.h"
#include "online/VersionAnswer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QUrl site(QStringLiteral("https://www.kestrix.com/DownloadFile/Firmware/"));
    const FirmwareListing listing = parseFirmwareListing(bytes, site);
    for (const FirmwareEntry& entry : listing.entries) {
        if (!isPlainFileName(entry.fileName) || entry.url.host() != site.host() ||
            entry.url.scheme() != site.scheme())
            __builtin_trap();
    }
    const VersionAnswer answer = parseVersionAnswer(200, bytes, ToolsVersion(QStringLiteral("1.0.0.0")));
    if (!answer.info.url.isEmpty() && !isWebAddress(answer.info.url))
        __builtin_trap();
    ToolsVersion(QString::fromUtf8(bytes)).toString();
    return 0;
}
