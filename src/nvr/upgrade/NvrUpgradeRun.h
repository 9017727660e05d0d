#pragma once

#include "nvr/upgrade/NvrUpgradeJob.h"
#include "nvr/upgrade/UpgradeParam.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// One recorder's end of a batch, as the page and the command line show it.
struct NvrUpgradeLine
{
    int index = 0;
    QString mac;
    QString address;
    int result = 0;
    bool failure = false;
    QString text;    // the result's log line
    QStringList log; // the steps behind it
    bool recovery = false;
    int done = 0;
    int total = 0;
    bool showsProgress() const { return total > 1 && done <= total; }
};
Q_DECLARE_METATYPE(NvrUpgradeLine)

// Runs a batch of recorder upgrades or configuration uploads on a bounded pool: at most maxWorkers
// recorders at once, the next one starting as soon as a worker is free. Results and progress arrive on
// the thread that owns this object; every recorder ends with exactly one recorderFinished. The list is
// taken whole at the start, so the table may change meanwhile.
class NvrUpgradeRun : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<NvrUpgradeOutcome(const UpgradeParam& param, const NvrUploadProgress& progress,
                                                const std::atomic_bool* cancel)>;

    explicit NvrUpgradeRun(QObject* parent = nullptr);
    ~NvrUpgradeRun() override;
    Q_DISABLE_COPY_MOVE(NvrUpgradeRun)

    // The job of the recorder library and the recovery upload with this login.
    static Job libraryJob(const NvrLogin& login, const NvrRecoveryContext& recovery);

    // False while running or for an empty list. maxWorkers < 1 counts as 1.
    bool start(const QList<UpgradeParam>& params, Job job, int maxWorkers);
    // Recorders not started end as cancelled; running ones are told to stop.
    void cancel();
    bool isRunning() const { return m_running; }
    const QList<UpgradeParam>& params() const { return m_params; }

signals:
    void recorderStarted(int index, const QString& text);
    // Throttled to whole per-mille steps of the total.
    void recorderProgress(int index, qint64 sent, qint64 total);
    void recorderFinished(const NvrUpgradeLine& line);
    void finished(const QString& title, const QString& summary, int total, int success, int fail);

private:
    void work();
    void onOutcome(int index, const NvrUpgradeOutcome& outcome);
    void joinWorkers();

    QList<UpgradeParam> m_params;
    Job m_job;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::atomic<int> m_next{0};
    std::vector<std::thread> m_workers;
    int m_done = 0;
    int m_success = 0;
    int m_fail = 0;
    bool m_running = false;
};
