// Settings files come from users and from other cameras' reads: any bytes must be checked without
// harm, and every stream a checked file describes must lay over a record within its ranges.
#include "ipc/settings/IpcSettingsPages.h"
#include "ipc/settings/VideoStreamChange.h"
#include "ipc/settings/VideoStreamRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    int width = 0;
    int height = 0;
    if (VideoStreamRules::parseFrameSize(QString::fromUtf8(bytes), width, height) &&
        (width <= 0 || height <= 0))
        __builtin_trap();
    QJsonObject pages;
    if (!IpcSettingsPages::parse(bytes, pages) || !IpcSettingsPages::check(pages).isEmpty())
        return 0;
    const QJsonArray streams =
        pages.value(QLatin1String("video")).toObject().value(QLatin1String("streams")).toArray();
    for (int stream = 0; stream < streams.size(); ++stream) {
        QStringList problems;
        const VideoStreamChange change =
            VideoStreamChange::fromJson(stream, streams.at(stream).toObject(), problems);
        if (!problems.isEmpty())
            __builtin_trap();
        Zv_Ipc_VideoConfig record{};
        change.applyTo(record, QStringLiteral("KX-T2230"));
        if (change.gop && (record.gop < 1 || record.gop > 180))
            __builtin_trap();
    }
    return 0;
}
