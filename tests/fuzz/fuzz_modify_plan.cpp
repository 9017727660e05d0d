// Site plans come from users' spreadsheets: any bytes must read without harm and every entry read must
// carry a well-formed MAC address.
#include "discovery/records/ZvMac.h"
#include "ipc/ModifyPlan.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ModifyPlan::Plan plan =
        ModifyPlan::parse(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (plan.entries.size() > ModifyPlan::kMaxEntries)
        __builtin_trap();
    for (const ModifyPlan::Entry& entry : plan.entries) {
        quint8 mac[ZvMac::kSize];
        if (!ZvMac::fromColonText(entry.mac, mac))
            __builtin_trap();
        ModifyPlan::check(entry);
    }
    return 0;
}
