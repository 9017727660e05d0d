/*
 * Turns the bytes of a site plan into entries and line-tagged errors, and runs one entry through
 * the shared network rules. parse gives up on the whole plan at a problem of the file as a whole:
 * its size, a NUL byte, CSV syntax, no rows or missing header columns. Past the header it goes on
 * over bad device lines, so each such line gets its own error. An entry is kept only when its line
 * passes every shape check.
 */
#include "ipc/ModifyPlan.h"

#include "base/CsvText.h"
#include "discovery/records/ZvMac.h"

#include <QHash>
#include <QSet>

namespace ModifyPlan {

namespace {

// Must stay in step with kColumnCount and with the value() indexes below, where 0 is the MAC, 1
// the name, and so on up to 6, the port.
const char* const kColumns[] = {"mac", "name", "ip", "netmask", "gateway", "dns", "port"};
constexpr int kColumnCount = 7;

QString lineError(int line, const QString& text)
{
    return QStringLiteral("line %1: %2").arg(line).arg(text);
}

} // namespace

Plan parse(const QByteArray& bytes)
{
    Plan plan;
    if (bytes.size() > kMaxBytes) {
        plan.errors.append(QStringLiteral("the plan is larger than %1 bytes").arg(kMaxBytes));
        return plan;
    }
    // Text conversion ends at a NUL byte, which would drop every row after it unseen.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        plan.errors.append(
            lineError(int(bytes.left(nul).count('\n')) + 1, QStringLiteral("the plan holds a NUL byte")));
        return plan;
    }
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const CsvText::Table table = CsvText::parse(QString::fromUtf8(body));
    if (!table.error.isEmpty()) {
        plan.errors.append(lineError(table.errorLine, table.error));
        return plan;
    }
    if (table.rows.isEmpty()) {
        plan.errors.append(
            QStringLiteral("the plan is empty; expected the header mac,name,ip,netmask,gateway,dns,port"));
        return plan;
    }

    // Where each known column sits in the file.
    int position[kColumnCount];
    // Each known column takes the first header cell that matches after trimming. Cells that match
    // none are allowed and never read, and all missing columns are gathered so that one error
    // names them all.
    const QStringList header = table.rows.first();
    QStringList missing;
    for (int c = 0; c < kColumnCount; ++c) {
        position[c] = -1;
        for (int i = 0; i < header.size(); ++i) {
            if (header[i].trimmed().compare(QLatin1String(kColumns[c]), Qt::CaseInsensitive) == 0) {
                position[c] = i;
                break;
            }
        }
        if (position[c] < 0)
            missing.append(QLatin1String(kColumns[c]));
    }
    if (!missing.isEmpty()) {
        plan.errors.append(lineError(
            table.lineNumbers.first(),
            QStringLiteral("the header lacks the column(s) %1").arg(missing.join(QLatin1Char(',')))));
        return plan;
    }

    QHash<QString, int> seen; // MAC -> line
    for (int r = 1; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        const int line = table.lineNumbers[r];
        // Checked before the row itself, so the error falls on the first row past the limit and
        // nothing after it is read. Only rows that became entries count toward the limit.
        if (plan.entries.size() >= kMaxEntries) {
            plan.errors.append(
                lineError(line, QStringLiteral("more than %1 devices in one plan").arg(kMaxEntries)));
            break;
        }
        // A row is compared with the header's full width, extra columns included, so a short or
        // long row is skipped rather than read at shifted positions.
        if (row.size() != header.size()) {
            plan.errors.append(lineError(
                line,
                QStringLiteral("%1 fields where the header has %2").arg(row.size()).arg(header.size())));
            continue;
        }
        auto value = [&](int column) { return row[position[column]].trimmed(); };
        quint8 mac[ZvMac::kSize] = {};
        if (!ZvMac::fromColonText(value(0), mac)) {
            plan.errors.append(lineError(line, QStringLiteral("'%1' is not a MAC address").arg(value(0))));
            continue;
        }
        Entry entry;
        entry.line = line;
        // Duplicates are judged on the normalised form, so two spellings of one MAC still clash.
        // Only accepted entries enter seen, so the message always cites a line that became an
        // entry.
        entry.mac = ZvMac::toDisplay(mac);
        const auto previous = seen.constFind(entry.mac);
        if (previous != seen.constEnd()) {
            plan.errors.append(lineError(
                line,
                QStringLiteral("%1 is already planned on line %2").arg(entry.mac).arg(previous.value())));
            continue;
        }
        seen.insert(entry.mac, line);
        entry.settings.deviceName = value(1);
        entry.settings.ipAddress = value(2);
        entry.settings.netmask = value(3);
        entry.settings.gateway = value(4);
        entry.settings.dns = value(5);
        entry.settings.port = value(6);
        plan.entries.append(entry);
    }
    return plan;
}

// Credentials are not part of a plan: they are passed empty and their check is switched off,
// leaving the entry's fields to the rules the form uses.
NetworkInputRules::Verdict check(const Entry& entry)
{
    NetworkInputRules::CheckOptions options;
    options.checkCredentials = false;
    options.emptyNameKeepsCurrent = true;
    return NetworkInputRules::check({}, entry.settings, options);
}

} // namespace ModifyPlan
