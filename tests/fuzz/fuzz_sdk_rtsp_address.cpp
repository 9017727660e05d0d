// The stream address comes from the camera: any text must give either nothing or an rtsp address
// whose user information is the encoded credentials and nothing the camera wrote, and the log
// scrubber must leave no credentials in it.
#include "sdk/RtspAddress.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString address = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QString password = QStringLiteral("s3cr@t:/#");
    const QByteArray url = RtspAddress::withCredentials(address, QStringLiteral("admin"), password);
    if (url.isEmpty())
        return 0;
    if (!url.startsWith("rtsp://admin:s3cr%40t%3A%2F%23@"))
        __builtin_trap();
    if (RtspAddress::withoutCredentials(QString::fromUtf8(url)).contains(QLatin1String("s3cr%40t")))
        __builtin_trap();
    return 0;
}
