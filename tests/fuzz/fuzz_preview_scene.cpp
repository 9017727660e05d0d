// The scene replies of a camera's web interface come from the LAN: any bytes must parse or be refused
// without harm, and what is kept stays within its bounds.
#include "ipc/preview/PreviewScene.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QStringList names;
    PreviewScene::parseScenes(bytes, names);
    if (names.size() > 32)
        __builtin_trap();
    for (const QString& name : names) {
        if (name.size() > 64)
            __builtin_trap();
    }
    QJsonObject values;
    PreviewScene::parseValues(bytes, values);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!it.value().isDouble())
            __builtin_trap();
    }
    return 0;
}
