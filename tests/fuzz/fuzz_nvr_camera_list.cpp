// A recorder's camera list comes from the recorder: whatever it sends, the entries stay within the room
// given and every text within its field, terminated.
#include "base/JsonText.h"
#include "sdk/ZvNvrSdkRecorder.h"
#include "sdk/ZvNvrSession.h"

#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    QJsonObject values;
    if (!JsonText::parseObject(
            QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)), values))
        return 0;
    const int room = data[0] % 16;
    std::vector<Zv_Nvr_IpcEntry> entries(static_cast<std::size_t>(room) + 1);
    std::memset(&entries[static_cast<std::size_t>(room)], 0x5a, sizeof(Zv_Nvr_IpcEntry));
    int count = room;
    zvNvrIpcEntriesFromJson(values, entries.data(), &count);
    if (count < 0 || count > room || entries[static_cast<std::size_t>(room)].channel != 0x5a5a5a5a)
        __builtin_trap();
    for (int i = 0; i < count; ++i) {
        const Zv_Nvr_IpcEntry& entry = entries[static_cast<std::size_t>(i)];
        if (strnlen(entry.address, sizeof entry.address) == sizeof entry.address ||
            strnlen(entry.name, sizeof entry.name) == sizeof entry.name)
            __builtin_trap();
    }
    return 0;
}
