#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

class QSocketNotifier;
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One camera a batch job works on, as the table showed it when the job started.
struct CameraTarget
{
    QString mac;
    QString address;
    int port = 80;
    QString firmware; // version text, for the choice of the firmware file
    QString model;
    QString file; // the file this camera gets (upgrade, configuration)
};

// The outcome of one camera's job.
struct CameraJobResult
{
    bool ok = false;
    int messageId = 0;
    QString message;
    quint64 rebootTicket = 0; // a reboot the job left in the reboot queue (0: none)
    bool needsSecondPass = true;
};
Q_DECLARE_METATYPE(CameraJobResult)

using CameraProgress = std::function<void(qint64 sent, qint64 total)>;
using CameraJob = std::function<CameraJobResult(const CameraTarget&, const CameraProgress&,
                                                const std::atomic_bool& cancel)>;

// Runs a job on a list of cameras in batches: each camera of a batch on its own thread, the next batch
// once every camera of the current one has its result. The list is taken whole at the start, so a
// table that re-sorts or loses rows meanwhile changes nothing. Every camera ends with exactly one
// cameraFinished; results and progress arrive on the thread that owns this object.
class CameraBatchRun : public QObject
{
    Q_OBJECT

public:
    explicit CameraBatchRun(QObject* parent = nullptr);
    ~CameraBatchRun() override;
    Q_DISABLE_COPY_MOVE(CameraBatchRun)

    // False while running or for an empty list. batchSize < 1 counts as 1.
    bool start(const QVector<CameraTarget>& cameras, CameraJob job, int batchSize);
    // Cameras still working are told to stop; cameras not started end as cancelled.
    void cancel();
    bool isRunning() const { return m_running; }
    int succeeded() const { return m_succeeded; }
    int failed() const { return m_failed; }

signals:
    void batchStarted(int firstIndex, int count);
    // Throttled to whole per-mille steps of the total.
    void cameraProgress(int index, qint64 sent, qint64 total);
    void cameraFinished(int index, const CameraJobResult& result);
    void finished(int total, int succeeded, int failed);

private:
    // What a worker hands to the owner's thread: progress (result unset) or its result.
    struct Report
    {
        int index = 0;
        qint64 sent = 0;
        qint64 total = 0;
        bool done = false;
        CameraJobResult result;
    };

    void startBatch();
    void onResult(int index, const CameraJobResult& result);
    void joinWorkers();
    // Worker side: queues the report and wakes the owner's thread.
    void post(Report report);
    // Owner side: takes every queued report, in the order the workers posted them.
    void drainReports();

    QVector<CameraTarget> m_cameras;
    CameraJob m_job;
    int m_batchSize = 1;
    int m_next = 0;
    int m_outstanding = 0;
    int m_succeeded = 0;
    int m_failed = 0;
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::vector<std::thread> m_workers;
    // Reports cross threads through this queue and an eventfd, not through Qt's event queue, whose
    // locking happens inside Qt where ThreadSanitizer cannot see it.
    std::mutex m_reportsMutex;
    std::vector<Report> m_reports;
    int m_wakeFd = -1;
    QSocketNotifier* m_wake = nullptr;
};

namespace CameraJobText {
// The cancelled outcome of a camera.
CameraJobResult cancelled();
} // namespace CameraJobText
