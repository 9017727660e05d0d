#pragma once

#include "ipc/CameraBatchRun.h"
#include "ipc/CameraJobs.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>

class Clock;
class MyHttpSdk;
class RebootQueue;

// One run of the upgrade page on a fixed list of cameras: an upgrade in one or two passes, a
// configuration upload, a reboot or a reset. Owns the batches, the counters, the wait between two
// passes (a timer on the injected clock) and the reboots the run left in the reboot queue; it finishes
// once every camera has its result and every queued reboot its outcome.
class IpcUpgradeRun : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Upgrade,
        UpgradeTwice,
        UploadConfig,
        Reboot,
        Reset
    };
    struct Request
    {
        Kind kind = Kind::Upgrade;
        QVector<CameraTarget> cameras; // with the file each one gets, for upgrades and uploads
        CameraJobs::Credentials credentials;
        int maxCount = 20;
        int twiceWaitMs = 135000;
        bool restore = false;
        bool keepIp = false;
        bool keepUser = false;
        bool https = false;
    };

    IpcUpgradeRun(Clock& clock, RebootQueue& queue, QObject* parent = nullptr);
    ~IpcUpgradeRun() override;
    Q_DISABLE_COPY_MOVE(IpcUpgradeRun)

    // How often the wait between passes looks at the clock.
    void setWaitTick(int ms) { m_waitTick.setInterval(ms); }
    bool start(const Request& request);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void passStarted(int pass, int cameras);
    void batchStarted(int firstIndex, int count);
    void cameraProgress(int index, qint64 sent, qint64 total);
    // One line per camera and outcome, with its "[MAC] [address] " prefix; interim for a reboot that
    // is queued and still to be told with its outcome.
    void cameraLine(int index, const QString& text, bool failure, bool interim);
    // The wait between the two passes begins.
    void waiting(int ms);
    void finished(const QString& title, const QString& summary, int total, int succeeded, int failed);

public:
    Kind kind() const { return m_request.kind; }

private:
    void startPass(const QVector<int>& indexes);
    void onCameraFinished(int passIndex, const CameraJobResult& result);
    void onPassFinished();
    void onRebootDone(quint64 ticket, int handle, int result);
    void finishIfSettled();
    CameraJob jobFor(int pass) const;
    QString summaryText(int total, int succeeded, int failed) const;

    Clock& m_clock;
    RebootQueue& m_queue;
    Request m_request;
    std::unique_ptr<MyHttpSdk> m_https;
    CameraBatchRun m_batch;
    QTimer m_waitTick;
    qint64 m_secondPassAtMs = 0;
    QVector<int> m_passIndexes; // camera index of each entry of the current pass
    QVector<int> m_secondPass;
    QHash<quint64, int> m_tickets; // queued reboots -> camera index
    int m_pass = 0;
    int m_succeeded = 0;
    int m_failed = 0;
    bool m_batchDone = false;
    bool m_running = false;
    QString m_firstSummary;
};
