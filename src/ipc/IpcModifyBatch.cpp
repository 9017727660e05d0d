/*
 * Sends a batch of modify requests one at a time and settles each camera exactly once, either when
 * its send fails or when the service reports its answer. start() fills one Outcome per camera,
 * keyed by display MAC, and counts them in m_pending. A single-shot timer chains sendNext()
 * through the queue, while onAnswer() matches answers arriving from the service's
 * ipcModifyAnswered signal. Each outcome goes through settle(), which lowers m_pending and emits
 * finished when it reaches zero.
 */
#include "ipc/IpcModifyBatch.h"

#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/records/ZvMac.h"

#include <QTimer>

IpcModifyBatch::IpcModifyBatch(DiscoveryService& service, QObject* parent)
    : QObject(parent), m_service(service),
      m_send([&service](const ZvIpcInfo& request) { return service.modifyIpc(request); })
{
    // Answers reach onAnswer whether or not a batch is running, so onAnswer checks m_running
    // first.
    connect(&m_service, &DiscoveryService::ipcModifyAnswered, this, &IpcModifyBatch::onAnswer);
}

void IpcModifyBatch::setPauses(int afterEachMs, int afterFailureMs)
{
    m_pauseAfterEach = afterEachMs;
    m_pauseAfterFailure = afterFailureMs;
}

bool IpcModifyBatch::start(const QVector<ZvIpcInfo>& requests)
{
    if (m_running || requests.isEmpty())
        return false;
    m_queue = requests;
    m_next = 0;
    m_outcomes.clear();
    for (const ZvIpcInfo& request : requests) {
        Outcome outcome;
        outcome.request = request;
        // Outcomes are keyed by display MAC, so repeated MACs in the requests share one entry and
        // m_pending counts distinct cameras, not requests.
        m_outcomes.insert(ZvMac::toDisplay(request.mac), outcome);
    }
    m_pending = m_outcomes.size();
    m_running = true;
    sendNext();
    return true;
}

void IpcModifyBatch::sendNext()
{
    // start() refuses an empty list, so the first call has an element, and every later call is
    // scheduled only while m_next is still inside the queue.
    const ZvIpcInfo& request = m_queue[m_next++];
    const QString mac = ZvMac::toDisplay(request.mac);
    int pause = m_pauseAfterEach;
    const bool sent = m_send(request) == 0;
    const bool last = m_next >= m_queue.size();
    // allSent comes before the last camera's possible send failure, so a slot can see allSent
    // followed directly by finished.
    if (last)
        emit allSent();
    if (!sent) {
        const QString text = langText(85000, QStringLiteral("Fail to modify device information."));
        emit sendFailed(mac, QStringLiteral("[%1] ").arg(mac) + text);
        settle(mac, Outcome::Failed, ZvIpcInfo::Failed, text);
        // The pauses add up. With the defaults, a failed send waits 20 + 100 = 120 ms before the
        // next request, a successful one 20 ms.
        pause += m_pauseAfterFailure;
    }
    if (!last)
        QTimer::singleShot(pause, this, &IpcModifyBatch::sendNext);
}

void IpcModifyBatch::onAnswer(const ZvspCameraEvent& answer)
{
    if (!m_running)
        return;
    const QString mac = ZvMac::toDisplay(answer.record.mac);
    const auto it = m_outcomes.constFind(mac);
    // Answers through a second adapter on the same segment, and answers to someone else's request.
    if (it == m_outcomes.constEnd() || it->state != Outcome::Waiting)
        return;
    if (answer.record.result == ZvIpcInfo::Success) {
        settle(mac, Outcome::Succeeded, ZvIpcInfo::Success, QString());
        return;
    }
    // The camera's activation status is taken from the service's current list when it knows the
    // camera, and from the answer itself otherwise. It selects the failure text.
    const ZvIpcInfoEx* camera = m_service.lists()->find(mac);
    const bool activated = camera ? camera->activeStatus() == 1 : answer.record.activeStatus == 1;
    settle(mac, Outcome::Failed, answer.record.result,
           DiscoveryService::modifyFailureText(answer.record, activated));
}

void IpcModifyBatch::settle(const QString& mac, Outcome::State state, int result, const QString& message)
{
    Outcome& outcome = m_outcomes[mac];
    // A camera is settled at most once, so a late or repeated answer after a send failure changes
    // nothing.
    if (outcome.state != Outcome::Waiting)
        return;
    outcome.state = state;
    outcome.result = result;
    outcome.message = message;
    emit deviceAnswered(mac, state == Outcome::Succeeded, message);
    if (--m_pending > 0)
        return;
    // m_running is cleared before finished is emitted, so a slot connected to finished can start
    // the next batch.
    m_running = false;
    emit finished(succeeded(), failed());
}

int IpcModifyBatch::succeeded() const
{
    // Cameras still Waiting are counted neither here nor in failed().
    int count = 0;
    for (const Outcome& outcome : m_outcomes)
        count += outcome.state == Outcome::Succeeded ? 1 : 0;
    return count;
}

int IpcModifyBatch::failed() const
{
    int count = 0;
    for (const Outcome& outcome : m_outcomes)
        count += outcome.state == Outcome::Failed ? 1 : 0;
    return count;
}
