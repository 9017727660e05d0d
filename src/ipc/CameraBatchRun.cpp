/*
 * Runs a job for each camera in batches of worker threads and reports the outcomes on the object's
 * own thread. Workers only call post, which queues a Report under a mutex and wakes the owner
 * through an eventfd, or through a queued call when no eventfd could be made. drainReports takes
 * the whole queue and turns each report into a progress signal or a result. onResult counts the
 * results, starts the next batch after the last result of a batch, and once every camera has a
 * result joins the threads and emits finished. Cancelling sets a flag that each job receives.
 */
#include "ipc/CameraBatchRun.h"

#include "base/Language.h"

#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>

CameraBatchRun::CameraBatchRun(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<CameraJobResult>();
    // Nonblocking, so the read in drainReports returns at once when an earlier wake has already
    // emptied the counter.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd >= 0) {
        m_wake = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
        connect(m_wake, &QSocketNotifier::activated, this, &CameraBatchRun::drainReports);
    }
}

CameraBatchRun::~CameraBatchRun()
{
    // Setting the flag first lets jobs that check it return early before the join waits on them.
    if (m_cancel)
        m_cancel->store(true);
    joinWorkers();
    delete m_wake;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CameraBatchRun::post(Report report)
{
    {
        const std::lock_guard<std::mutex> lock(m_reportsMutex);
        m_reports.push_back(std::move(report));
    }
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        // A full counter still wakes the reader, which takes every report queued.
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    } else {
        QMetaObject::invokeMethod(this, &CameraBatchRun::drainReports, Qt::QueuedConnection);
    }
}

void CameraBatchRun::drainReports()
{
    if (m_wakeFd >= 0) {
        quint64 count = 0;
        // Reading resets the counter; its value is not needed because the whole queue is taken
        // below.
        [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
    }
    std::vector<Report> reports;
    {
        const std::lock_guard<std::mutex> lock(m_reportsMutex);
        // Swapping under the lock and emitting outside it keeps workers from waiting on slots, and
        // lets onResult start a new batch without holding the mutex.
        reports.swap(m_reports);
    }
    for (const Report& report : reports) {
        if (report.done)
            onResult(report.index, report.result);
        else
            emit cameraProgress(report.index, report.sent, report.total);
    }
}

bool CameraBatchRun::start(const QVector<CameraTarget>& cameras, CameraJob job, int batchSize)
{
    // Refuses while a run is going, with no cameras, or with an empty job.
    if (m_running || cameras.isEmpty() || !job)
        return false;
    m_cameras = cameras;
    m_job = std::move(job);
    // A batch size of 0 or less becomes 1.
    m_batchSize = qMax(1, batchSize);
    m_next = 0;
    m_succeeded = 0;
    m_failed = 0;
    m_running = true;
    // Each run gets a new flag, so a cancel from an earlier run does not carry over.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    startBatch();
    return true;
}

void CameraBatchRun::cancel()
{
    if (m_running && m_cancel)
        m_cancel->store(true);
}

void CameraBatchRun::startBatch()
{
    // The previous batch's threads have each posted their result by now, so this only waits for
    // them to exit.
    joinWorkers();
    if (m_cancel->load()) {
        // What never started still gets its one line.
        const int first = m_next;
        m_next = m_cameras.size();
        // m_next is moved to the end first so that onResult starts no further batch; each skipped
        // camera then counts as a failure or success like a real result, and the last one emits
        // finished.
        for (int index = first; index < m_cameras.size(); ++index)
            onResult(index, CameraJobText::cancelled());
        return;
    }
    const int first = m_next;
    // For example, 7 cameras with a batch size of 3 give batches of 3, 3 and 1.
    const int count = qMin(m_batchSize, int(m_cameras.size()) - first);
    m_next += count;
    m_outstanding = count;
    emit batchStarted(first, count);
    for (int index = first; index < first + count; ++index) {
        const CameraTarget target = m_cameras.at(index);
        const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
        const CameraJob job = m_job;
        // Each worker holds its own copies of the target, the job and the flag pointer.
        m_workers.emplace_back([this, index, target, cancel, job] {
            qint64 lastStep = -1;
            const CameraProgress progress = [&](qint64 sent, qint64 total) {
                // Progress is posted only when it moves by a thousandth of the total: 5,000 of
                // 2,000,000 is step 2. An unknown total always gives step 0, so it is posted once.
                const qint64 step = total > 0 ? sent * 1000 / total : 0;
                if (step == lastStep)
                    return;
                lastStep = step;
                post(Report{index, sent, total, false, {}});
            };
            const CameraJobResult result = job(target, progress, *cancel);
            post(Report{index, 0, 0, true, result});
        });
    }
}

void CameraBatchRun::onResult(int index, const CameraJobResult& result)
{
    if (result.ok)
        ++m_succeeded;
    else
        ++m_failed;
    emit cameraFinished(index, result);
    // m_outstanding counts the results still due from the current batch; the guard keeps cancelled
    // results, which arrive with it at 0, from driving it negative.
    if (m_outstanding > 0 && --m_outstanding > 0)
        return;
    if (m_next < m_cameras.size()) {
        startBatch();
        return;
    }
    // While the cancel sweep is still calling this, not every camera has a result yet, so finished
    // waits.
    if (m_succeeded + m_failed < m_cameras.size())
        return;
    joinWorkers();
    m_running = false;
    emit finished(m_cameras.size(), m_succeeded, m_failed);
}

void CameraBatchRun::joinWorkers()
{
    for (std::thread& worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
    m_workers.clear();
}

CameraJobResult CameraJobText::cancelled()
{
    CameraJobResult result;
    result.messageId = 990900;
    result.message = langText(result.messageId, QStringLiteral("Cancelled."));
    return result;
}
