#pragma once

// Shared by the ZVSP fuzz targets: a quiet message log (every dropped datagram is logged, which would
// drown the fuzzer) and the checks that every text field of a filled record ends inside its array.
#include "discovery/records/ZvIpcInfo.h"
#include "discovery/records/ZvspSearchRecord.h"

#include <QtGlobal>

namespace ZvspFuzz {

inline void quietMessages()
{
    static const bool installed = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)installed;
}

template <std::size_t N> inline void requireTerminated(const char (&field)[N])
{
    if (field[N - 1] != '\0')
        __builtin_trap();
}

inline void requireBounded(const ZvIpcInfo& record)
{
    requireTerminated(record.userName);
    requireTerminated(record.password);
    requireTerminated(record.deviceName);
    requireTerminated(record.ipv4Address);
    requireTerminated(record.subnetMask);
    requireTerminated(record.gateway);
    requireTerminated(record.dns);
    requireTerminated(record.model);
    requireTerminated(record.software);
    requireTerminated(record.hardware);
    requireTerminated(record.oemModel);
    requireTerminated(record.serialNumber);
}

inline void requireBounded(const ZvspSearchRecord& record)
{
    requireBounded(static_cast<const ZvIpcInfo&>(record));
    requireTerminated(record.challengeKey);
}

} // namespace ZvspFuzz
