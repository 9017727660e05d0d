#pragma once

#include "IpcCameraJob.h"

#include <QObject>
#include <QThreadPool>
#include <QVector>
#include <functional>

// Runs one job per camera on a bounded pool of worker threads, never on the GUI thread and never one
// thread per camera: a silent camera holds one worker until its time-out while the others go on.
// Results come back as queued signals, in the order the cameras finish.
class IpcSettingsBatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultConcurrency = 8;
    using Job = std::function<IpcCameraJobResult(const IpcCameraTarget& target)>;

    explicit IpcSettingsBatch(QObject* parent = nullptr, int concurrency = kDefaultConcurrency);
    // Waits for the running jobs; their results are dropped.
    ~IpcSettingsBatch() override;

    // Refused (false) while a batch runs or when there is no camera.
    bool start(const QVector<IpcCameraTarget>& targets, const Job& job);
    bool isRunning() const { return m_pending > 0; }

signals:
    // row: the camera's index in the targets given to start.
    void cameraFinished(int row, const IpcCameraJobResult& result);
    void finished(int succeeded, int failed);
    // From a worker; handled on this object's thread.
    void jobDone(int row, const IpcCameraJobResult& result, QPrivateSignal);

private:
    void onJobDone(int row, const IpcCameraJobResult& result);

    QThreadPool m_pool;
    int m_pending = 0;
    int m_succeeded = 0;
    int m_failed = 0;
};
