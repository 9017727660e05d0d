/*
 * Reads, changes, saves and reverts the settings of the preview page's picture tuning pages. The
 * PreviewTuning functions do one camera's work through a table of calls and an optional scene
 * access. PreviewTuningQueue posts each request as a job to a one-thread pool, so jobs run one at
 * a time in posting order and only they use m_touched. change keeps each camera's page values from
 * before its first change; save forgets them for what it wrote, and cancel writes them back.
 * Results arrive as signals, and idle follows the last job.
 */
#include "PreviewTuning.h"

#include "PreviewScene.h"
#include "ipc/settings/IpcSettingsPages.h"
#include "sdk/ZvIpcSdk.h"

namespace {
const char* const kReadFailed = "Fail to read the picture settings.";
} // namespace

namespace PreviewTuning {

// The camera library's own get and set calls, in pairs for image, display, enhancement and
// schedule.
const Calls kLibraryCalls{&Zv_Ipc_GetImagingSettings,      &Zv_Ipc_SetImagingSettings,
                          &Zv_Ipc_GetImagingConfig,        &Zv_Ipc_SetImagingConfig,
                          &Zv_Ipc_GetEnhancementConfig,    &Zv_Ipc_SetEnhancementConfig,
                          &Zv_Ipc_GetWhitebalanceSchedule, &Zv_Ipc_SetWhitebalanceSchedule};

const PageMessages& messages(TuningPage page)
{
    // Each page has three login texts (unreachable, no permission, wrong credentials), then its
    // success and failure texts with their ids.
    static const PageMessages kImage{{70027, "Fail to set image configuration. Can not access to the device.",
                                      63030, "Fail to login, no permission.", 70028,
                                      "Fail to set image configuration. Username or password is incorrect."},
                                     70029,
                                     "Set image configuration successfully.",
                                     70030,
                                     "Fail to set image configuration."};
    static const PageMessages kDisplay{{70052, "Fail to set display settings. Can not access to the device.",
                                        63030, "Fail to login, no permission.", 70053,
                                        "Fail to set display settings. Username or password is incorrect."},
                                       70054,
                                       "Set display settings successfully.",
                                       70055,
                                       "Fail to set display settings."};
    static const PageMessages kEnhancement{{70056, "Fail to set enhancement. Can not access to the device.",
                                            63030, "Fail to login, no permission.", 70057,
                                            "Fail to set enhancement. Username or password is incorrect."},
                                           70058,
                                           "Set enhancement successfully.",
                                           70059,
                                           "Fail to set enhancement."};
    switch (page) {
    case TuningPage::Image:
        return kImage;
    case TuningPage::Display:
        return kDisplay;
    case TuningPage::Enhancement:
        // Enhancement falls through to the return below, which also serves any value outside the
        // three pages.
        break;
    }
    return kEnhancement;
}

bool readPage(int handle, TuningPage page, const Access& access, PreviewRecords& records)
{
    const Calls& calls = *access.calls;
    switch (page) {
    case TuningPage::Image:
        return calls.getImage(handle, &records.image) == 0;
    case TuningPage::Display:
        if (calls.getDisplay(handle, &records.display) != 0)
            return false;
        // The scene read is optional. Without a scene access, or when the read fails, hasScene is
        // false and scene is emptied, yet the page still counts as read.
        records.hasScene =
            access.scene && access.scene->read(access.target, access.user, access.password, records.scene);
        if (!records.hasScene)
            records.scene = {};
        return true;
    case TuningPage::Enhancement:
        // The schedule is read only after the enhancement read returned 0.
        return calls.getEnhancement(handle, &records.enhancement) == 0 &&
               calls.getSchedule(handle, &records.schedule) == 0;
    }
    return false;
}

bool writePage(int handle, TuningPage page, const Access& access, const PreviewRecords& records)
{
    const Calls& calls = *access.calls;
    switch (page) {
    case TuningPage::Image:
        return calls.setImage(handle, &records.image) == 0;
    case TuningPage::Display:
        if (calls.setDisplay(handle, &records.display) != 0)
            return false;
        // Scene values are written only after setDisplay succeeded and only when they were read
        // from the camera. With hasScene false, setDisplay alone decides.
        return !records.hasScene || !access.scene ||
               access.scene->write(access.target, access.user, access.password, records.scene);
    case TuningPage::Enhancement:
        // A schedule without the enhancement it belongs to would leave the camera half changed.
        return calls.setEnhancement(handle, &records.enhancement) == 0 &&
               calls.setSchedule(handle, &records.schedule) == 0;
    }
    return false;
}

IpcCameraJobResult load(const Access& access, PreviewRecords& records, PreviewCameraInfo& info)
{
    IpcCameraJobResult result;
    // On failure ipcCameraLogin has already filled result with the login message, and it is
    // returned unchanged.
    const int handle =
        ipcCameraLogin(access.target, access.user, access.password, IpcSettingsPages::kLoginMessages, result);
    if (handle < 0)
        return result;
    Zv_Ipc_SystemInfo system{};
    if (Zv_Ipc_GetSystemInfo(handle, &system) == 0) {
        // qstrnlen stops at the array's size, so a field with no terminating zero is still read
        // within bounds. If the system info call fails, model and version stay empty.
        info.model = QString::fromUtf8(system.model, int(qstrnlen(system.model, sizeof(system.model))));
        info.interfaceVersion = QString::fromUtf8(
            system.interfaceVersion, int(qstrnlen(system.interfaceVersion, sizeof(system.interfaceVersion))));
    }
    // The outcome of the scene list is not checked; a failed list does not stop the load.
    if (access.scene)
        access.scene->scenes(access.target, access.user, access.password, info.scenes);
    // The pages are read in this order into the same records. The first page that fails ends the
    // load with the read-failure line.
    for (TuningPage page : {TuningPage::Image, TuningPage::Display, TuningPage::Enhancement}) {
        if (!readPage(handle, page, access, records))
            return ipcCameraResult(access.target, false, 990992, kReadFailed);
    }
    return {true, 0, QString()};
}

} // namespace PreviewTuning

PreviewTuningQueue::PreviewTuningQueue(std::unique_ptr<PreviewSceneAccess> scene, QObject* parent,
                                       const PreviewTuning::Calls* calls)
    : QObject(parent), m_scene(std::move(scene)), m_calls(calls)
{
    // Registered so that results, records and camera info can travel in signals queued from the
    // pool thread.
    qRegisterMetaType<IpcCameraJobResult>();
    qRegisterMetaType<PreviewRecords>();
    qRegisterMetaType<PreviewCameraInfo>();
    // One thread makes jobs run in posting order, so the jobs can use m_touched one at a time.
    m_pool.setMaxThreadCount(1);
    // jobDone is emitted on the pool thread and delivered in this object's thread, where m_pending
    // is lowered. After two posts the count goes 2, 1, 0, and idle is emitted at 0.
    connect(this, &PreviewTuningQueue::jobDone, this, [this] {
        if (--m_pending == 0)
            emit idle();
    });
}

PreviewTuningQueue::~PreviewTuningQueue()
{
    // Jobs not yet started are dropped and the running one is waited for, so no job is still
    // running when the members go.
    m_pool.clear();
    m_pool.waitForDone();
}

void PreviewTuningQueue::post(std::function<void()> job)
{
    // Counted before the job is queued, so the count covers it before it can finish.
    ++m_pending;
    m_pool.start(QRunnable::create([this, job = std::move(job)] {
        job();
        emit jobDone(QPrivateSignal());
    }));
}

void PreviewTuningQueue::load(const IpcCameraTarget& target, const QString& user, const QString& password)
{
    // The access is copied into the job; it reaches the scene access through the raw pointer from
    // m_scene, which the queue owns.
    const PreviewTuning::Access access{target, user, password, m_scene.get(), m_calls};
    post([this, access] {
        PreviewRecords records;
        PreviewCameraInfo info;
        const IpcCameraJobResult result = PreviewTuning::load(access, records, info);
        emit loaded(result, records, info);
    });
}

void PreviewTuningQueue::change(const QVector<IpcCameraTarget>& targets, const QString& user,
                                const QString& password, TuningPage page, const Change& change)
{
    post([this, targets, user, password, page, change] {
        const PreviewTuning::PageMessages& text = PreviewTuning::messages(page);
        // Each camera is logged into and read afresh, so change edits that camera's current values
        // and the members it leaves alone stay as the camera had them. Only failures emit a line
        // here.
        for (const IpcCameraTarget& target : targets) {
            const PreviewTuning::Access access{target, user, password, m_scene.get(), m_calls};
            IpcCameraJobResult result;
            const int handle = ipcCameraLogin(target, user, password, text.login, result);
            if (handle < 0) {
                emit cameraLine(result);
                continue;
            }
            PreviewRecords records;
            if (!PreviewTuning::readPage(handle, page, access, records)) {
                emit cameraLine(ipcCameraResult(target, false, 990992, kReadFailed));
                continue;
            }
            // Only the first change of a page on a camera records that page's earlier values, so
            // Cancel returns to the state before the first change. The target is stored only with
            // a camera's first page.
            Touched& touched = m_touched[target.mac];
            if (touched.pages.isEmpty())
                touched.target = target;
            if (!touched.pages.contains(int(page))) {
                touched.pages.insert(int(page));
                switch (page) {
                case TuningPage::Image:
                    touched.original.image = records.image;
                    break;
                case TuningPage::Display:
                    touched.original.display = records.display;
                    touched.original.scene = records.scene;
                    touched.original.hasScene = records.hasScene;
                    break;
                case TuningPage::Enhancement:
                    touched.original.enhancement = records.enhancement;
                    touched.original.schedule = records.schedule;
                    break;
                }
            }
            // The earlier values are already kept, so the page can still be reverted even if this
            // write fails.
            change(records);
            if (!PreviewTuning::writePage(handle, page, access, records))
                emit cameraLine(ipcCameraResult(target, false, text.failId, text.fail));
        }
    });
}

void PreviewTuningQueue::save(const QVector<IpcCameraTarget>& targets, const QString& user,
                              const QString& password, TuningPage page, const PreviewRecords& records)
{
    post([this, targets, user, password, page, records] {
        const PreviewTuning::PageMessages& text = PreviewTuning::messages(page);
        // Every camera gets the same records and counts as succeeded only when its result is ok.
        // Three targets with one failed login give saveFinished(2, 1).
        int succeeded = 0;
        for (const IpcCameraTarget& target : targets) {
            const PreviewTuning::Access access{target, user, password, m_scene.get(), m_calls};
            IpcCameraJobResult result;
            const int handle = ipcCameraLogin(target, user, password, text.login, result);
            if (handle >= 0) {
                const bool ok = PreviewTuning::writePage(handle, page, access, records);
                result = ok ? ipcCameraResult(target, true, text.okId, text.ok)
                            : ipcCameraResult(target, false, text.failId, text.fail);
                // What was saved is the camera's state now: Cancel no longer takes it back.
                if (ok)
                    removeTouched(target.mac, page);
            }
            succeeded += result.ok ? 1 : 0;
            emit cameraLine(result);
        }
        emit saveFinished(succeeded, int(targets.size()) - succeeded);
    });
}

void PreviewTuningQueue::removeTouched(const QString& mac, TuningPage page)
{
    // A MAC with no entry is ignored; the entry goes once its last page is removed.
    auto it = m_touched.find(mac);
    if (it == m_touched.end())
        return;
    it->pages.remove(int(page));
    if (it->pages.isEmpty())
        m_touched.erase(it);
}

void PreviewTuningQueue::cancel(const QString& user, const QString& password)
{
    post([this, user, password] {
        int failed = 0;
        // Keys and each Touched are copies, so removeTouched during the loop does not disturb the
        // iteration.
        const QList<QString> macs = m_touched.keys();
        for (const QString& mac : macs) {
            const Touched touched = m_touched.value(mac);
            const PreviewTuning::Access access{touched.target, user, password, m_scene.get(), m_calls};
            IpcCameraJobResult result;
            const int handle = ipcCameraLogin(touched.target, user, password,
                                              PreviewTuning::messages(TuningPage::Image).login, result);
            bool restored = handle >= 0;
            // Pages are written back in the set's order, and the first failure skips the rest.
            // Each restored page is removed, so a later Cancel writes only the pages still left.
            for (int page : touched.pages) {
                if (!restored)
                    break;
                restored = PreviewTuning::writePage(handle, TuningPage(page), access, touched.original);
                if (restored)
                    removeTouched(mac, TuningPage(page));
            }
            if (!restored) {
                ++failed; // kept: a later Cancel tries this camera again
                emit cameraLine(
                    ipcCameraResult(touched.target, false, 990990, "Fail to cancel out of the changes."));
            }
        }
        emit cancelFinished(failed);
    });
}
