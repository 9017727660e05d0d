/*
 * Tracks one batch per kind of recorder command and turns each answer into an operation-log line.
 * start fills a kind's pending list with de-duplicated upper-case MACs and sets its deadline.
 * complete removes the matching pending entry and records its result, and expire records -1 for
 * every entry of a batch past its deadline. record updates the counters; when the pending list
 * empties, it ends the batch and adds a summary. Every public member that touches the batches
 * holds m_mutex, and record is called only while it is held.
 */
#include "nvr/batch/NvrBatchBook.h"

#include "base/Language.h"

#include <algorithm>

namespace {

int indexOf(NvrBatchKind kind)
{
    // Each kind indexes m_batches by its enum value, Modify 0 to SetTime 3, matching the array of
    // four.
    return static_cast<int>(kind);
}

struct ResultMessage
{
    int id;
    const char* text;
};

// Messages by result 0, 32, 33, 34 and time-out for each kind.
struct KindMessages
{
    ResultMessage success;
    ResultMessage wrongCredentials;
    ResultMessage noPermission;
    ResultMessage networkError;
    ResultMessage timedOut;
    // Used for any result other than 0, 255, 32, 33, 34 or -1; its text shows that number as %3.
    ResultMessage otherFailure;
};

const KindMessages& messagesOf(NvrBatchKind kind)
{
    // The first five Modify texts name only the address, while the other kinds also name the MAC;
    // fill counts the placeholders, so both forms work.
    static const KindMessages kModify{{120003, "[%1] Modify success."},
                                      {120004, "[%1] Fail to modify, username or password is incorrect."},
                                      {120005, "[%1] Fail to modify, no permission."},
                                      {120006, "[%1] Fail to modify, network error."},
                                      {120007, "[%1] Fail to modify, connection timed out."},
                                      {990963, "[%1] [%2] Fail, the recorder answered %3."}};
    static const KindMessages kReboot{
        {120008, "[%1] [%2] Reboot successfully."},
        {120009, "[%1] [%2] Fail to reboot, username or password is incorrect."},
        {120010, "[%1] [%2] Fail to reboot, no permission."},
        {120011, "[%1] [%2] Fail to reboot, network error."},
        {990960, "[%1] [%2] Fail to reboot, connection timed out."},
        {990963, "[%1] [%2] Fail, the recorder answered %3."}};
    static const KindMessages kReset{{120012, "[%1] [%2] Reset successfully. reboot..."},
                                     {120013, "[%1] [%2] Fail to reset, username or password is incorrect."},
                                     {120014, "[%1] [%2] Fail to reset, no permission."},
                                     {120015, "[%1] [%2] Fail to reset, network error."},
                                     {990961, "[%1] [%2] Fail to reset, connection timed out."},
                                     {990963, "[%1] [%2] Fail, the recorder answered %3."}};
    static const KindMessages kSetTime{
        {130003, "[%1] [%2] Set system time successfully."},
        {130004, "[%1] [%2] Fail to set system time, username or password is incorrect."},
        {130005, "[%1] [%2] Fail to set system time, no permission."},
        {130006, "[%1] [%2] Fail to set system time, network error."},
        {990962, "[%1] [%2] Fail to set system time, connection timed out."},
        {990963, "[%1] [%2] Fail, the recorder answered %3."}};
    // SetTime falls through to the final return, which also serves any value outside the four
    // kinds.
    switch (kind) {
    case NvrBatchKind::Modify:
        return kModify;
    case NvrBatchKind::Reboot:
        return kReboot;
    case NvrBatchKind::Reset:
        return kReset;
    case NvrBatchKind::SetTime:
        break;
    }
    return kSetTime;
}

QString fill(const ResultMessage& message, const QString& ip, const QString& mac, int result)
{
    // The translated pattern decides how many arguments go in. Example: "[%1] Modify success."
    // takes only the address, "[%1] [%2] Reboot successfully." takes the address and MAC, and the
    // other-failure text also takes the result number.
    const QString pattern = langText(message.id, QString::fromLatin1(message.text));
    if (pattern.contains(QLatin1String("%3")))
        return pattern.arg(ip, mac, QString::number(result));
    if (pattern.contains(QLatin1String("%2")))
        return pattern.arg(ip, mac);
    return pattern.arg(ip);
}

} // namespace

QString NvrBatchLine::progressText() const
{
    // Example: done 2 and total 5 give "2 / 5".
    return QStringLiteral("%1 / %2").arg(done).arg(total);
}

NvrBatchBook::NvrBatchBook(const Clock& clock, qint64 timeoutMs) : m_clock(clock), m_timeoutMs(timeoutMs) {}

bool NvrBatchBook::start(NvrBatchKind kind, const QList<NvrBatchTarget>& targets)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Batch& batch = m_batches[indexOf(kind)];
    // A batch that is still running is left untouched, so a second start cannot reset counters
    // that outstanding results depend on.
    if (batch.running || targets.isEmpty())
        return false;
    // Clears the counters and any pending entries left from the previous batch of this kind.
    batch = Batch();
    batch.running = true;
    for (const NvrBatchTarget& target : targets) {
        // MACs are stored in upper case and repeats are dropped. Example: two targets with the
        // same MAC, one in lower case and one in upper case, count once, so total is 1.
        NvrBatchTarget normalized{target.mac.toUpper(), target.ipv4Address};
        const bool seen = std::any_of(batch.pending.cbegin(), batch.pending.cend(),
                                      [&](const NvrBatchTarget& t) { return t.mac == normalized.mac; });
        if (!seen)
            batch.pending.append(normalized);
    }
    batch.total = batch.pending.size();
    // One deadline covers the whole batch, taken from the clock at start; by default it is 20000
    // ms later.
    batch.deadlineMs = m_clock.nowMs() + m_timeoutMs;
    return true;
}

bool NvrBatchBook::complete(NvrBatchKind kind, const QString& mac, int result, NvrBatchLine& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Batch& batch = m_batches[indexOf(kind)];
    // Upper-casing matches the form stored by start, so answers in either case find their entry.
    const QString key = mac.toUpper();
    for (int i = 0; i < batch.pending.size(); ++i) {
        if (batch.pending[i].mac != key)
            continue;
        // Taking the entry out makes any later answer from the same recorder return false.
        const NvrBatchTarget target = batch.pending.takeAt(i);
        line = record(kind, batch, target, result);
        return true;
    }
    return false;
}

QList<NvrBatchLine> NvrBatchBook::expire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<NvrBatchLine> lines;
    const qint64 now = m_clock.nowMs();
    for (int k = 0; k < static_cast<int>(m_batches.size()); ++k) {
        Batch& batch = m_batches[k];
        // Batches that are not running or not yet due are skipped. A due batch ends because record
        // empties its list and clears running.
        if (!batch.running || now < batch.deadlineMs)
            continue;
        while (!batch.pending.isEmpty())
            lines.append(record(static_cast<NvrBatchKind>(k), batch, batch.pending.takeFirst(), -1));
    }
    return lines;
}

bool NvrBatchBook::isRunning(NvrBatchKind kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batches[indexOf(kind)].running;
}

qint64 NvrBatchBook::msUntilNextTimeout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 next = -1;
    const qint64 now = m_clock.nowMs();
    for (const Batch& batch : m_batches) {
        if (!batch.running)
            continue;
        // A deadline already passed counts as 0 rather than as a negative wait. Example: deadlines
        // 3000 ms and 12000 ms ahead give 3000.
        const qint64 left = std::max<qint64>(0, batch.deadlineMs - now);
        if (next < 0 || left < next)
            next = left;
    }
    return next;
}

NvrBatchLine NvrBatchBook::record(NvrBatchKind kind, Batch& batch, const NvrBatchTarget& target, int result)
{
    ++batch.done;
    const bool success = isSuccess(result);
    if (success)
        ++batch.success;
    else
        ++batch.fail;
    NvrBatchLine line;
    line.kind = kind;
    line.mac = target.mac;
    // 255 is also a success and is reported as 0; other results pass through unchanged.
    line.result = result == 255 ? 0 : result;
    // The text uses the raw result, so 255 still selects the success message.
    line.text = resultText(kind, result, target.ipv4Address, target.mac);
    line.failure = !success;
    line.done = batch.done;
    line.total = batch.total;
    line.success = batch.success;
    line.fail = batch.fail;
    // On the last pending entry the batch stops running, which lets start accept the next batch of
    // this kind, and the line carries the summary.
    if (batch.pending.isEmpty()) {
        batch.running = false;
        line.finished = true;
        line.summaryTitle = summaryTitle(kind);
        line.summaryText = langText(110036, QStringLiteral("Total: %1   Success: %2  Fail: %3"))
                               .arg(batch.total)
                               .arg(batch.success)
                               .arg(batch.fail);
    }
    return line;
}

QString NvrBatchBook::startText(NvrBatchKind kind, const QString& ipv4Address, const QString& mac)
{
    switch (kind) {
    case NvrBatchKind::Modify:
        return QStringLiteral("Modify NVR IP: %1 MAC: %2").arg(ipv4Address, mac.toLower());
    case NvrBatchKind::Reboot:
        return QStringLiteral("Reboot NVR IP: %1 MAC: %2").arg(ipv4Address, mac.toLower());
    case NvrBatchKind::Reset:
        return QStringLiteral("Reset NVR IP: %1 MAC: %2").arg(ipv4Address, mac.toLower());
    case NvrBatchKind::SetTime:
        break;
    }
    return QStringLiteral("Set system time NVR IP: %1 MAC: %2").arg(ipv4Address, mac.toLower());
}

QString NvrBatchBook::resultText(NvrBatchKind kind, int result, const QString& ipv4Address,
                                 const QString& mac)
{
    const KindMessages& messages = messagesOf(kind);
    // Messages show the MAC in lower case, although the book stores it in upper case.
    const QString macText = mac.toLower();
    switch (result) {
    case 0:
    case 255:
        return fill(messages.success, ipv4Address, macText, result);
    case 32:
        return fill(messages.wrongCredentials, ipv4Address, macText, result);
    case 33:
        return fill(messages.noPermission, ipv4Address, macText, result);
    case 34:
        return fill(messages.networkError, ipv4Address, macText, result);
    case -1:
        return fill(messages.timedOut, ipv4Address, macText, result);
    default:
        return fill(messages.otherFailure, ipv4Address, macText, result);
    }
}

QString NvrBatchBook::summaryTitle(NvrBatchKind kind)
{
    switch (kind) {
    case NvrBatchKind::Modify:
        return langText(110037, QStringLiteral("NVR Modify Finished"));
    case NvrBatchKind::Reboot:
        return langText(110039, QStringLiteral("NVR Reboot Finished"));
    case NvrBatchKind::Reset:
        return langText(110038, QStringLiteral("NVR Reset Finished"));
    case NvrBatchKind::SetTime:
        break;
    }
    return langText(990964, QStringLiteral("NVR Set System Time Finished"));
}

QString NvrBatchBook::busyText()
{
    return langText(990965, QStringLiteral("A batch of this kind is still running. Wait until it ends."));
}

bool NvrBatchBook::isSuccess(int result)
{
    // Both 0 and 255 count as success; every other value, including -1, counts as failure.
    return result == 0 || result == 255;
}
