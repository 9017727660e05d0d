/*
 * Runs a list of recorder jobs on a pool of std::thread workers and reports back on the owner's
 * thread. start copies the list and the job, resets the counters and starts up to maxWorkers
 * threads. Each worker claims indices through the atomic m_next and posts started, throttled
 * progress and the outcome as queued calls onto this object. onOutcome counts the results, emits
 * one line per recorder and, after the last, joins the workers and emits the summary. A shared
 * atomic flag carries cancellation to the workers and the jobs.
 */
#include "nvr/upgrade/NvrUpgradeRun.h"

#include "nvr/upgrade/NvrUpgradeTexts.h"

#include <QMetaObject>

NvrUpgradeRun::NvrUpgradeRun(QObject* parent) : QObject(parent)
{
    // Registered so queued connections can carry these types between threads.
    qRegisterMetaType<NvrUpgradeLine>();
    qRegisterMetaType<UpgradeParam>();
}

NvrUpgradeRun::~NvrUpgradeRun()
{
    // Raising the flag before the join lets recorders still waiting end as cancelled instead of
    // running.
    if (m_cancel)
        m_cancel->store(true);
    joinWorkers();
}

NvrUpgradeRun::Job NvrUpgradeRun::libraryJob(const NvrLogin& login, const NvrRecoveryContext& recovery)
{
    // Login and context are copied into the closure, so the job does not depend on the caller's
    // variables.
    return [login, recovery](const UpgradeParam& param, const NvrUploadProgress& progress,
                             const std::atomic_bool* cancel) {
        return NvrUpgradeJob::run(param, login, recovery, progress, cancel);
    };
}

bool NvrUpgradeRun::start(const QList<UpgradeParam>& params, Job job, int maxWorkers)
{
    // A second start is refused while running; threads of a finished batch are joined before the
    // list is replaced.
    if (m_running || params.isEmpty() || !job)
        return false;
    joinWorkers();
    m_params = params;
    m_job = std::move(job);
    // Each batch gets a new flag, so cancelling an earlier batch does not carry over.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_next = 0;
    m_done = m_success = m_fail = 0;
    m_running = true;
    // Never more threads than recorders: maxWorkers 15 with 4 recorders starts 4, and maxWorkers 0
    // starts 1.
    const int workers = qMin(qMax(maxWorkers, 1), m_params.size());
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
    return true;
}

void NvrUpgradeRun::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

// Each worker takes the next recorder until none is left; the list and the job are not changed while
// workers run.
void NvrUpgradeRun::work()
{
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    for (;;) {
        // fetch_add hands each index to exactly one worker. With 3 recorders and 2 workers, the
        // indices 3 and 4 end both workers.
        const int index = m_next.fetch_add(1);
        if (index >= m_params.size())
            return;
        const UpgradeParam& param = m_params.at(index);
        const QString started = NvrUpgradeTexts::startText(param.operation, param.address, param.mac);
        // Queued calls make the signals run on the owner's thread, not the worker's.
        QMetaObject::invokeMethod(
            this, [this, index, started] { emit recorderStarted(index, started); }, Qt::QueuedConnection);
        NvrUpgradeOutcome outcome;
        // After a cancel, the remaining recorders still get a started line and an outcome of 34
        // with "cancelled", so every index reaches onOutcome.
        if (cancel->load()) {
            outcome.result = 34;
            outcome.log << QStringLiteral("cancelled");
        } else {
            qint64 lastStep = -1;
            // lastStep lives in this loop pass and is captured by reference, so this callback may
            // only be used during the m_job call below. It starts at -1, so the first report
            // always posts.
            const NvrUploadProgress progress = [this, index, &lastStep](qint64 sent, qint64 total) {
                // Only a change of per-mille step is posted. With 5000 of 10000 bytes sent the
                // step is 500, and anything up to 5009 posts nothing more. A zero total stays at
                // step 0.
                const qint64 step = total > 0 ? sent * 1000 / total : 0;
                if (step == lastStep)
                    return;
                lastStep = step;
                QMetaObject::invokeMethod(
                    this, [this, index, sent, total] { emit recorderProgress(index, sent, total); },
                    Qt::QueuedConnection);
            };
            outcome = m_job(param, progress, cancel.get());
        }
        // The outcome is copied into the queued call. The counters change only on the owner's
        // thread, so they need no lock.
        QMetaObject::invokeMethod(
            this, [this, index, outcome] { onOutcome(index, outcome); }, Qt::QueuedConnection);
    }
}

void NvrUpgradeRun::onOutcome(int index, const NvrUpgradeOutcome& outcome)
{
    const UpgradeParam& param = m_params.at(index);
    ++m_done;
    // 255 counts as success and is shown as 0 in the line.
    const bool success = outcome.result == 0 || outcome.result == 255;
    if (success)
        ++m_success;
    else
        ++m_fail;
    NvrUpgradeLine line;
    line.index = index;
    line.mac = param.mac;
    line.address = param.address;
    line.result = outcome.result == 255 ? 0 : outcome.result;
    line.failure = !success;
    line.text = NvrUpgradeTexts::resultText(param.operation, outcome.result, param.address, param.mac,
                                            param.restoreAfterUpgrade);
    line.log = outcome.log;
    line.recovery = outcome.recovery;
    line.done = m_done;
    line.total = m_params.size();
    emit recorderFinished(line);
    // By the last outcome every worker has posted its final result and only has to fetch past the
    // end, so the join is short.
    if (m_done < m_params.size())
        return;
    joinWorkers();
    m_running = false;
    // The title follows the operation of the recorder that finished last.
    emit finished(NvrUpgradeTexts::summaryTitle(param.operation),
                  NvrUpgradeTexts::summaryText(m_params.size(), m_success, m_fail), m_params.size(),
                  m_success, m_fail);
}

void NvrUpgradeRun::joinWorkers()
{
    for (std::thread& worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
    // Cleared so the next start begins with an empty pool.
    m_workers.clear();
}
