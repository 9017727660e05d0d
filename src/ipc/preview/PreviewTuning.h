#pragma once

#include "PreviewRecords.h"
#include "ipc/settings/IpcCameraJob.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QVector>
#include <functional>
#include <memory>

class PreviewSceneAccess;

// One camera's part of the tuning pages, blocking: run on worker threads.
namespace PreviewTuning {

// The calls a page reads and writes with; tests count or fail them.
struct Calls
{
    int (*getImage)(int, Zv_Ipc_ImagingSettings*);
    int (*setImage)(int, const Zv_Ipc_ImagingSettings*);
    int (*getDisplay)(int, Zv_Ipc_ImagingConfig*);
    int (*setDisplay)(int, const Zv_Ipc_ImagingConfig*);
    int (*getEnhancement)(int, Zv_Ipc_EnhancementConfig*);
    int (*setEnhancement)(int, const Zv_Ipc_EnhancementConfig*);
    int (*getSchedule)(int, Zv_Ipc_WhitebalanceSchedule*);
    int (*setSchedule)(int, const Zv_Ipc_WhitebalanceSchedule*);
};
extern const Calls kLibraryCalls;

// The messages of a page: its login failures and the outcome of a write.
struct PageMessages
{
    IpcLoginMessages login;
    int okId;
    const char* ok;
    int failId;
    const char* fail;
};
const PageMessages& messages(TuningPage page);

// A camera's connection for one job: where it is, who logs in and how the scene values travel.
struct Access
{
    IpcCameraTarget target;
    QString user;
    QString password;
    PreviewSceneAccess* scene = nullptr;
    const Calls* calls = &kLibraryCalls;
};

// Reads the page's records into records; false when a read of the camera library fails. A scene the
// camera does not answer leaves records.hasScene false (it is then not written either).
bool readPage(int handle, TuningPage page, const Access& access, PreviewRecords& records);
// Writes the page's records: the white-balance schedule only once the enhancement was taken.
bool writePage(int handle, TuningPage page, const Access& access, const PreviewRecords& records);

// Logs in and reads every page, the scene names and what the labels depend on.
IpcCameraJobResult load(const Access& access, PreviewRecords& records, PreviewCameraInfo& info);

} // namespace PreviewTuning

// The tuning jobs of the preview page, one after the other on one worker thread, so that a save or a
// cancel never overtakes the live changes before it. It keeps, for every camera a live change
// touched, the records read before the first change, so that Cancel gives each camera its own back.
class PreviewTuningQueue : public QObject
{
    Q_OBJECT

public:
    using Change = std::function<void(PreviewRecords&)>;

    // scene: how the scene values travel (kept by the queue).
    explicit PreviewTuningQueue(std::unique_ptr<PreviewSceneAccess> scene, QObject* parent = nullptr,
                                const PreviewTuning::Calls* calls = &PreviewTuning::kLibraryCalls);
    // Waits for the job that runs; the others are dropped.
    ~PreviewTuningQueue() override;

    void load(const IpcCameraTarget& target, const QString& user, const QString& password);
    // Reads each camera's page, changes it and writes it back; a camera whose read fails gets nothing.
    void change(const QVector<IpcCameraTarget>& targets, const QString& user, const QString& password,
                TuningPage page, const Change& change);
    // Writes the page's records to every camera, one result line each.
    void save(const QVector<IpcCameraTarget>& targets, const QString& user, const QString& password,
              TuningPage page, const PreviewRecords& records);
    // Writes back each touched camera's records as read before its first change.
    void cancel(const QString& user, const QString& password);
    bool isIdle() const { return m_pending == 0; }

signals:
    void loaded(const IpcCameraJobResult& result, const PreviewRecords& records,
                const PreviewCameraInfo& info);
    // A camera's outcome that goes to the log (live changes report failures only).
    void cameraLine(const IpcCameraJobResult& result);
    void saveFinished(int succeeded, int failed);
    void cancelFinished(int failed);
    void idle();
    void jobDone(QPrivateSignal);

private:
    struct Touched
    {
        IpcCameraTarget target;
        PreviewRecords original;
        QSet<int> pages; // TuningPage values a change touched
    };
    void post(std::function<void()> job);
    void removeTouched(const QString& mac, TuningPage page);

    std::unique_ptr<PreviewSceneAccess> m_scene;
    const PreviewTuning::Calls* m_calls;
    QHash<QString, Touched> m_touched; // by MAC; used on the worker thread only
    QThreadPool m_pool;
    int m_pending = 0;
};
