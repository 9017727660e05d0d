/*
 * Runs one camera job (upgrade, configuration upload, reboot or reset) over a list of cameras
 * through CameraBatchRun, in one pass or, for a two-pass upgrade, two. Each pass sends only its
 * own cameras to the batch, and m_passIndexes maps the batch's positions back to indexes in the
 * request. Reboots handed to the RebootQueue come back as tickets. The run finishes only when the
 * pass is done and no ticket is outstanding. Counters cover the current pass, and the first pass
 * of a two-pass upgrade survives only as m_firstSummary.
 */
#include "ipc/IpcUpgradeRun.h"

#include "base/Clock.h"
#include "base/Language.h"
#include "ipc/RebootQueue.h"
#include "sdk/MyHttpSdk.h"

IpcUpgradeRun::IpcUpgradeRun(Clock& clock, RebootQueue& queue, QObject* parent)
    : QObject(parent), m_clock(clock), m_queue(queue)
{
    m_waitTick.setInterval(RebootQueue::kTickMs);
    // Polls the clock every queue tick and starts the second pass once the wait set by
    // onPassFinished has run out.
    connect(&m_waitTick, &QTimer::timeout, this, [this] {
        if (m_clock.nowMs() < m_secondPassAtMs)
            return;
        m_waitTick.stop();
        startPass(m_secondPass);
    });
    connect(&m_batch, &CameraBatchRun::batchStarted, this, &IpcUpgradeRun::batchStarted);
    connect(&m_batch, &CameraBatchRun::cameraProgress, this, [this](int index, qint64 sent, qint64 total) {
        // The batch reports positions within the pass, so they are mapped back to request indexes.
        emit cameraProgress(m_passIndexes.value(index), sent, total);
    });
    connect(&m_batch, &CameraBatchRun::cameraFinished, this, &IpcUpgradeRun::onCameraFinished);
    connect(&m_batch, &CameraBatchRun::finished, this, &IpcUpgradeRun::onPassFinished);
    connect(&m_queue, &RebootQueue::rebootDone, this, &IpcUpgradeRun::onRebootDone);
}

IpcUpgradeRun::~IpcUpgradeRun() = default;

bool IpcUpgradeRun::start(const Request& request)
{
    if (m_running || request.cameras.isEmpty())
        return false;
    m_request = request;
    // An HTTPS helper exists only for HTTPS runs. jobFor and the reset job receive null otherwise.
    m_https = request.https ? std::make_unique<MyHttpSdk>() : nullptr;
    m_pass = 0;
    m_succeeded = 0;
    m_failed = 0;
    m_tickets.clear();
    m_secondPass.clear();
    m_firstSummary.clear();
    m_running = true;
    QVector<int> all(request.cameras.size());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    startPass(all);
    return true;
}

void IpcUpgradeRun::cancel()
{
    if (!m_running)
        return;
    // While waiting between passes no batch is running, so the run ends here with the first pass's
    // counts.
    if (m_waitTick.isActive()) {
        m_waitTick.stop();
        m_batchDone = true;
        finishIfSettled();
        return;
    }
    m_batch.cancel();
}

CameraJob IpcUpgradeRun::jobFor(int pass) const
{
    const CameraJobs::Credentials& credentials = m_request.credentials;
    switch (m_request.kind) {
    case Kind::Upgrade:
    case Kind::UpgradeTwice: {
        CameraJobs::UpgradeOptions options;
        options.restore = m_request.restore;
        // Only the second pass of a two-pass upgrade checks parts.
        options.checkParts = m_request.kind == Kind::UpgradeTwice && pass == 1;
        options.https = m_https.get();
        return CameraJobs::upgrade(credentials, options);
    }
    case Kind::UploadConfig:
        return CameraJobs::uploadConfiguration(credentials);
    case Kind::Reboot:
        return CameraJobs::reboot(credentials, m_queue);
    case Kind::Reset:
        break;
    }
    // Reset leaves the switch and builds its job here.
    return CameraJobs::reset(credentials, m_request.keepIp, m_request.keepUser, m_queue, m_https.get());
}

void IpcUpgradeRun::startPass(const QVector<int>& indexes)
{
    ++m_pass;
    // Counters restart with each pass, so the final counts of a two-pass upgrade describe the
    // second pass only.
    m_succeeded = 0;
    m_failed = 0;
    m_batchDone = false;
    m_passIndexes = indexes;
    QVector<CameraTarget> cameras;
    cameras.reserve(indexes.size());
    for (const int index : indexes)
        cameras.append(m_request.cameras.at(index));
    // Resets run one camera after another; the other kinds in batches of the configured size.
    const int batchSize = m_request.kind == Kind::Reset ? 1 : m_request.maxCount;
    emit passStarted(m_pass, cameras.size());
    m_batch.start(cameras, jobFor(m_pass), batchSize);
}

void IpcUpgradeRun::onCameraFinished(int passIndex, const CameraJobResult& result)
{
    const int index = m_passIndexes.value(passIndex);
    const CameraTarget& camera = m_request.cameras.at(index);
    // A successful reboot has only been queued at this point. Its success or failure is counted
    // when the queue reports its ticket.
    const bool queued = m_request.kind == Kind::Reboot && result.ok;
    emit cameraLine(index, CameraJobs::linePrefix(camera) + result.message, !result.ok, queued);
    if (result.rebootTicket != 0)
        m_tickets.insert(result.rebootTicket, index);
    if (m_request.kind == Kind::UpgradeTwice && m_pass == 1 && result.needsSecondPass)
        m_secondPass.append(index);
    // A reboot counts once the queue has run it.
    if (queued)
        return;
    if (result.ok)
        ++m_succeeded;
    else
        ++m_failed;
}

void IpcUpgradeRun::onRebootDone(quint64 ticket, int /*handle*/, int result)
{
    const auto found = m_tickets.find(ticket);
    // Tickets from elsewhere on the shared queue are not in m_tickets and are ignored.
    if (found == m_tickets.end())
        return;
    const int index = found.value();
    m_tickets.erase(found);
    const bool ok = result == 0;
    const QString message = ok ? langText(82008, QStringLiteral("Reboot successfully."))
                               : langText(990903, QStringLiteral("Fail to reboot."));
    emit cameraLine(index, CameraJobs::linePrefix(m_request.cameras.at(index)) + message, !ok, false);
    // Only a reboot run counts the queue's result. For other kinds the job already counted the
    // camera.
    if (m_request.kind == Kind::Reboot) {
        if (ok)
            ++m_succeeded;
        else
            ++m_failed;
    }
    finishIfSettled();
}

void IpcUpgradeRun::onPassFinished()
{
    m_batchDone = true;
    if (m_request.kind == Kind::UpgradeTwice && m_pass == 1) {
        m_firstSummary = langText(82018, QStringLiteral("NO1:Total: %1   Success: %2  Fail: %3"))
                             .arg(m_passIndexes.size())
                             .arg(m_succeeded)
                             .arg(m_failed);
        if (!m_secondPass.isEmpty()) {
            // If no camera needs a second pass, the run finishes with the first pass alone.
            m_secondPassAtMs = m_clock.nowMs() + m_request.twiceWaitMs;
            emit waiting(m_request.twiceWaitMs);
            m_waitTick.start();
            return;
        }
    }
    finishIfSettled();
}

QString IpcUpgradeRun::summaryText(int total, int succeeded, int failed) const
{
    if (m_request.kind == Kind::UpgradeTwice)
        return langText(82019, QStringLiteral("%1, NO2:Total: %2   Success: %3  Fail: %4"))
            .arg(m_firstSummary)
            .arg(total)
            .arg(succeeded)
            .arg(failed);
    return langText(110036, QStringLiteral("Total: %1   Success: %2  Fail: %3"))
        .arg(total)
        .arg(succeeded)
        .arg(failed);
}

void IpcUpgradeRun::finishIfSettled()
{
    // Both conditions must hold: the batch finished and every reboot ticket came back, whichever
    // happens last.
    if (!m_running || !m_batchDone || !m_tickets.isEmpty())
        return;
    m_running = false;
    QString title;
    // The total covers the last pass. For example, 10 cameras of which 3 need a second pass report
    // a total of 3, with the first pass's 10 only inside the summary text.
    int total = m_passIndexes.size();
    switch (m_request.kind) {
    case Kind::Upgrade:
    case Kind::UpgradeTwice:
        title = langText(82015, QStringLiteral("IPC Upgrade Finished"));
        break;
    case Kind::UploadConfig:
        title = langText(990904, QStringLiteral("Configuration upload finished"));
        break;
    case Kind::Reboot:
        title = langText(82016, QStringLiteral("IPC reboot finished"));
        break;
    case Kind::Reset:
        title = langText(82017, QStringLiteral("IPC reset finished"));
        break;
    }
    // A two-pass run without a second pass (no camera needed one, or cancelled while waiting).
    if (m_request.kind == Kind::UpgradeTwice && m_pass == 1) {
        emit finished(title, m_firstSummary, total, m_succeeded, m_failed);
        return;
    }
    emit finished(title, summaryText(total, m_succeeded, m_failed), total, m_succeeded, m_failed);
}
