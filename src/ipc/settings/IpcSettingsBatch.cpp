/*
 * Runs one job per camera on the pool and counts the outcomes back on the object's own thread.
 * Each queued jobDone updates the tallies and reports its row, and the last one emits finished
 * with the totals.
 */
#include "IpcSettingsBatch.h"

IpcSettingsBatch::IpcSettingsBatch(QObject* parent, int concurrency) : QObject(parent)
{
    m_pool.setMaxThreadCount(qMax(1, concurrency));
    qRegisterMetaType<IpcCameraJobResult>();
    // The connection is queued, so onJobDone and the counters it changes always run on this
    // object's thread, never on several workers at once.
    connect(this, &IpcSettingsBatch::jobDone, this, &IpcSettingsBatch::onJobDone, Qt::QueuedConnection);
}

IpcSettingsBatch::~IpcSettingsBatch()
{
    m_pool.waitForDone();
}

bool IpcSettingsBatch::start(const QVector<IpcCameraTarget>& targets, const Job& job)
{
    if (isRunning() || targets.isEmpty() || !job)
        return false;
    // m_pending is set before any job starts, so isRunning refuses a second batch at once. The
    // counters restart from zero for each batch.
    m_pending = targets.size();
    m_succeeded = 0;
    m_failed = 0;
    for (int row = 0; row < targets.size(); ++row) {
        // The target is captured by value, so the worker never reads the caller's vector.
        m_pool.start(QRunnable::create([this, row, target = targets.at(row), job] {
            const IpcCameraJobResult result = job(target);
            emit jobDone(row, result, QPrivateSignal());
        }));
    }
    return true;
}

void IpcSettingsBatch::onJobDone(int row, const IpcCameraJobResult& result)
{
    (result.ok ? m_succeeded : m_failed) += 1;
    --m_pending;
    emit cameraFinished(row, result);
    if (m_pending == 0)
        emit finished(m_succeeded, m_failed);
}
