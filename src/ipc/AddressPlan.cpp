/*
 * Builds a readdressing plan from the form, fills in the device names, and lists what would go
 * wrong if the plan were sent. Addresses are compared as 32-bit numbers in host order: a row's
 * subnet is address AND mask, and its host part is address AND NOT mask. check runs the checks for
 * each row on its own through checkRow. It then runs the checks between rows, keyed by the trimmed
 * address text: a later row on an address already planned, and a row on an address that a device
 * outside the plan holds now. Each problem is a text prefixed by rowLabel, so a message names the
 * line when the plan came from a file.
 */
#include "ipc/AddressPlan.h"

#include "base/Language.h"

#include <QHash>
#include <QHostAddress>

namespace AddressPlan {

namespace {

// A dotted quad in host order, or nothing.
bool toNumber(const QString& text, quint32& value)
{
    bool ok = false;
    // ok stays false when the text does not read as an IPv4 address, and the caller then skips the
    // checks that need it.
    value = QHostAddress(text.trimmed()).toIPv4Address(&ok);
    return ok;
}

int prefixLength(quint32 mask)
{
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)) != 0)
        ++length;
    return length;
}

// The problems of one row on its own: a name that does not fit, an address that is no host of its
// subnet, a gateway outside that subnet.
void checkRow(const ModifyPlan::Entry& entry, QStringList& problems)
{
    const QString label = rowLabel(entry);
    const NetworkInputRules::Settings& settings = entry.settings;
    // The limit is in UTF-8 bytes, not characters: a name of 50 three-byte characters is 150 bytes
    // and is reported.
    const int nameBytes = int(settings.deviceName.trimmed().toUtf8().size());
    if (nameBytes > kMaxNameBytes) {
        problems.append(label + QStringLiteral(": ") +
                        langText(990866, QStringLiteral("The device name is %1 bytes long; at most %2 fit."))
                            .arg(nameBytes)
                            .arg(kMaxNameBytes));
    }
    quint32 address = 0;
    quint32 mask = 0;
    // An unreadable address or mask skips the subnet and gateway checks; the name check above has
    // already run.
    if (!toNumber(settings.ipAddress, address) || !toNumber(settings.netmask, mask))
        return;
    // Subnets of one or two addresses (/31, /32) have no network or broadcast address to avoid.
    if (prefixLength(mask) <= 30) {
        const quint32 host = address & ~mask;
        if (host == 0 || host == ~mask) {
            const QString text =
                host == 0
                    ? langText(990860,
                               QStringLiteral("%1 is the network address of its subnet (netmask %2)."))
                    : langText(990861,
                               QStringLiteral("%1 is the broadcast address of its subnet (netmask %2)."));
            problems.append(label + QStringLiteral(": ") +
                            text.arg(settings.ipAddress.trimmed(), settings.netmask.trimmed()));
        }
    }
    quint32 gateway = 0;
    // 0.0.0.0 stands for "no gateway" on a closed network.
    if (toNumber(settings.gateway, gateway) && gateway != 0 && (gateway & mask) != (address & mask)) {
        problems.append(
            label + QStringLiteral(": ") +
            langText(990862, QStringLiteral("The gateway %1 is outside the subnet of %2 with netmask %3."))
                .arg(settings.gateway.trimmed(), settings.ipAddress.trimmed(), settings.netmask.trimmed()));
    }
}

} // namespace

QList<ModifyPlan::Entry> fromForm(const QStringList& macs, const NetworkInputRules::Settings& settings,
                                  bool sameAddress, QString* refusal)
{
    // In same-address mode no addresses are generated and refusal is not touched.
    const QStringList addresses =
        sameAddress ? QStringList()
                    : NetworkInputRules::consecutiveAddresses(settings.ipAddress, int(macs.size()), refusal);
    // Fewer generated addresses than MACs make the whole plan empty rather than partial.
    if (!sameAddress && addresses.size() != macs.size())
        return {};
    QList<ModifyPlan::Entry> entries;
    entries.reserve(macs.size());
    for (int k = 0; k < macs.size(); ++k) {
        ModifyPlan::Entry entry;
        entry.mac = macs[k];
        entry.settings = settings;
        // Each row copies the form's settings and differs only in its address, which is stored
        // trimmed.
        entry.settings.ipAddress = (sameAddress ? settings.ipAddress : addresses[k]).trimmed();
        entries.append(entry);
    }
    return entries;
}

QStringList applyNames(QList<ModifyPlan::Entry>& entries,
                       const std::function<QString(const QString& mac)>& currentName)
{
    QStringList problems;
    for (int k = 0; k < entries.size(); ++k) {
        QString& name = entries[k].settings.deviceName;
        // The name is trimmed before the test, so a name made only of spaces counts as empty and
        // the current name is kept.
        name = name.trimmed();
        if (!name.isEmpty()) {
            // With "Cam {n}", row 0 becomes "Cam 1" and row 2 becomes "Cam 3"; every placeholder
            // in the name is replaced.
            name.replace(QLatin1String(kNumberPlaceholder), QString::number(k + 1));
            continue;
        }
        // A kept current name is used as it is, so a placeholder inside it is not replaced.
        name = currentName(entries[k].mac).trimmed();
        if (name.isEmpty())
            problems.append(
                rowLabel(entries[k]) + QStringLiteral(": ") +
                langText(990868, QStringLiteral("The device's name is not known; enter a name.")));
    }
    return problems;
}

QString rowLabel(const ModifyPlan::Entry& entry)
{
    return entry.line > 0 ? QStringLiteral("line %1 (%2)").arg(entry.line).arg(entry.mac) : entry.mac;
}

QStringList check(const QList<ModifyPlan::Entry>& entries, const QVector<KnownDevice>& known,
                  bool sharedAddress)
{
    QStringList problems;
    QHash<QString, int> planned; // MAC -> row
    // A MAC listed twice keeps only its last row here; the hash is used only to test membership.
    for (int k = 0; k < entries.size(); ++k)
        planned.insert(entries[k].mac, k);
    QHash<QString, const KnownDevice*> holders; // address -> a device outside the plan that holds it
    for (const KnownDevice& device : known) {
        // Plan devices are left out because they move, and so are devices with no address; when
        // two outside devices share an address, the later one is named.
        if (!planned.contains(device.mac) && !device.address.isEmpty())
            holders.insert(device.address, &device);
    }

    QHash<QString, int> firstRowOf; // address -> first row planned for it
    for (int k = 0; k < entries.size(); ++k) {
        const ModifyPlan::Entry& entry = entries[k];
        checkRow(entry, problems);
        const QString address = entry.settings.ipAddress.trimmed();
        const QString label = rowLabel(entry) + QStringLiteral(": ");
        // The first row to claim an address is recorded, and each later row on it is reported
        // against that first row unless sharedAddress allows it.
        const auto first = firstRowOf.constFind(address);
        if (first == firstRowOf.constEnd())
            firstRowOf.insert(address, k);
        else if (!sharedAddress)
            problems.append(label + langText(990863, QStringLiteral("%1 is planned for %2 too."))
                                        .arg(address, rowLabel(entries[first.value()])));
        // The holder check runs for every row, even with sharedAddress, so three rows on one held
        // address give three problems.
        if (const KnownDevice* holder = holders.value(address)) {
            const QString text = holder->recorder
                                     ? langText(990865, QStringLiteral("%1 is held by the recorder %2."))
                                     : langText(990864, QStringLiteral("%1 is held by the camera %2."));
            problems.append(label + text.arg(address, holder->mac));
        }
    }
    return problems;
}

QStringList describe(const QList<ModifyPlan::Entry>& entries)
{
    QStringList lines;
    lines.reserve(entries.size());
    for (const ModifyPlan::Entry& entry : entries)
        lines.append(
            QStringLiteral("%1 → %2  %3")
                .arg(entry.mac, entry.settings.ipAddress.trimmed(), entry.settings.deviceName.trimmed()));
    return lines;
}

} // namespace AddressPlan
