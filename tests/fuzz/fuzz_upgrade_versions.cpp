// Version texts come from cameras and file lists from users: any bytes must read without harm, a
// reset never keeps anything for a text without a version, and a chosen file is one of those given.
#include "ipc/CameraJobs.h"
#include "ipc/FirmwareChoice.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    int numbers[3] = {};
    if (!CameraJobs::versionNumbers(text, numbers) &&
        CameraJobs::chooseResetCall(text, true, true) != CameraJobs::ResetCall::Reset)
        __builtin_trap();
    const QStringList files = FirmwareChoice::splitPaths(text);
    const QString chosen = FirmwareChoice(files).fileFor(text);
    if (!chosen.isEmpty() && !files.contains(chosen))
        __builtin_trap();
    FirmwareChoice::platformOfVersion(text);
    return 0;
}
