#pragma once

#include "base/Clock.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <mutex>

enum class NvrBatchKind
{
    Modify,
    Reboot,
    Reset,
    SetTime
};

struct NvrBatchTarget
{
    QString mac; // any case; compared in upper case
    QString ipv4Address;
};

// One line of the operation log produced by a completion, and, when the batch ended with it, the summary.
struct NvrBatchLine
{
    NvrBatchKind kind = NvrBatchKind::Modify;
    QString mac;
    int result = 0;
    QString text;
    bool failure = false;
    int done = 0;
    int total = 0;
    bool finished = false;
    QString summaryTitle;
    QString summaryText;
    int success = 0;
    int fail = 0;

    // "%1 / %2" is shown only for batches of more than one recorder.
    bool showsProgress() const { return total > 1 && done <= total; }
    QString progressText() const;
};

// The bookkeeping of the recorder batches, one set per kind: which recorders still owe a result, the
// counters and the time-out. Requests go out on every adapter, so a recorder may answer more than once;
// only its first result counts. Every kind ends after 20 seconds at the latest: recorders that have not
// answered by then count as failed. Thread-safe; time comes from the injected clock.
class NvrBatchBook
{
public:
    static constexpr qint64 kTimeoutMs = 20000;

    explicit NvrBatchBook(const Clock& clock, qint64 timeoutMs = kTimeoutMs);

    // False (nothing changes) while a batch of this kind still runs or when there is no target.
    bool start(NvrBatchKind kind, const QList<NvrBatchTarget>& targets);
    // False when the recorder owes this kind no result (not in the batch, or already counted).
    bool complete(NvrBatchKind kind, const QString& mac, int result, NvrBatchLine& line);
    // The failure lines of every recorder whose batch has passed its time-out, in target order.
    QList<NvrBatchLine> expire();
    bool isRunning(NvrBatchKind kind) const;
    // Milliseconds until the next time-out of any running batch, or -1 when none runs.
    qint64 msUntilNextTimeout() const;

    // The log line that names a recorder when its request goes out.
    static QString startText(NvrBatchKind kind, const QString& ipv4Address, const QString& mac);
    static QString resultText(NvrBatchKind kind, int result, const QString& ipv4Address, const QString& mac);
    static QString summaryTitle(NvrBatchKind kind);
    static QString busyText();
    static bool isSuccess(int result);

private:
    struct Batch
    {
        bool running = false;
        QList<NvrBatchTarget> pending;
        int total = 0;
        int done = 0;
        int success = 0;
        int fail = 0;
        qint64 deadlineMs = 0;
    };

    NvrBatchLine record(NvrBatchKind kind, Batch& batch, const NvrBatchTarget& target, int result);

    const Clock& m_clock;
    const qint64 m_timeoutMs;
    mutable std::mutex m_mutex;
    std::array<Batch, 4> m_batches;
};
