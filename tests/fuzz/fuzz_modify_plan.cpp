// Site plans come from users' spreadsheets: any bytes must read without harm and every entry read must
// carry a well-formed MAC address.
#include "discovery/records/ZvMac.h"
#include "ipc/AddressPlan.h"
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
    // The whole-plan checks read every row's texts as they come, checked or not.
    QList<ModifyPlan::Entry> named = plan.entries;
    AddressPlan::applyNames(named, [](const QString& mac) { return mac; });
    AddressPlan::check(named, {{QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("198.18.0.20"), true}});
    AddressPlan::describe(named);
    return 0;
}
