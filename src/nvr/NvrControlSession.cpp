/*
 * Runs raw-Ethernet recorder commands through NvrRawClient and tracks each batch in NvrBatchBook.
 * start gives the client a callback that re-posts every reply to this object's thread, so onReply
 * and all bookkeeping run there. runBatch and runModify check credentials and payloads; then begin
 * books the batch and arms the timer before any request is sent, and sent logs each request.
 * Replies, immediate send failures and expiries complete entries in the book, emit batchLine and
 * re-arm a single-shot timer for the next pending time-out.
 */
#include "nvr/NvrControlSession.h"

#include "base/DebugPrint.h"
#include "discovery/CaptureRoute.h"
#include "discovery/records/ZvMac.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Reply types outside these four, other than search replies handled earlier, are ignored by
// onReply.
bool kindOf(int messageType, NvrBatchKind& kind)
{
    switch (messageType) {
    case NvrRaw::SetNetwork:
        kind = NvrBatchKind::Modify;
        return true;
    case NvrRaw::Reset:
        kind = NvrBatchKind::Reset;
        return true;
    case NvrRaw::Reboot:
        kind = NvrBatchKind::Reboot;
        return true;
    case NvrRaw::SetSystemTime:
        kind = NvrBatchKind::SetTime;
        return true;
    default:
        return false;
    }
}

// SetTime, and any value not listed, reaches the final return.
const char* logPrefix(NvrBatchKind kind)
{
    switch (kind) {
    case NvrBatchKind::Modify:
        return "\n########## modify nvr. mac:";
    case NvrBatchKind::Reset:
        return "\n########## reset nvr. mac:";
    case NvrBatchKind::Reboot:
        return "\n########## reboot nvr. mac:";
    case NvrBatchKind::SetTime:
        break;
    }
    return "\n########## set sys time nvr. mac:";
}

} // namespace

NvrControlSession::NvrControlSession(CaptureOpener& opener, const ZvspAdapterTable& table, const Clock& clock,
                                     QObject* parent)
    : QObject(parent), m_client(opener, table), m_book(clock)
{
    // Registration lets these types travel through queued signal connections.
    qRegisterMetaType<NvrBatchKind>("NvrBatchKind");
    qRegisterMetaType<NvrBatchLine>("NvrBatchLine");
    // armTimer restarts the timer each time with the wait until the next time-out.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NvrControlSession::checkTimeouts);
}

NvrControlSession::~NvrControlSession()
{
    // The reply callback captures this, so the client is stopped while the object is still whole.
    m_client.stop();
}

void NvrControlSession::setDeviceText(const QString& text)
{
    m_client.setDeviceText(text);
}

bool NvrControlSession::start(QString* reason)
{
    // The callback runs on capture threads; the reply is copied into the queued call, and onReply
    // runs on this object's thread. A positive count means at least one adapter opened.
    const int opened = m_client.start([this](const NvrRawReply& reply, int) {
        QMetaObject::invokeMethod(
            this, [this, reply] { onReply(reply); }, Qt::QueuedConnection);
    });
    if (opened > 0)
        return true;
    if (reason) {
        // Without the right to capture, every adapter fails the same way: name the remedy instead.
        *reason = CaptureRoute::current() == CaptureRoute::Kind::UdpOnly ? CaptureRoute::udpOnlyNotice()
                                                                         : m_client.lastError();
    }
    return false;
}

bool NvrControlSession::isStarted() const
{
    return m_client.isStarted();
}

int NvrControlSession::search()
{
    return m_client.search();
}

QString NvrControlSession::begin(NvrBatchKind kind, const QList<NvrBatchTarget>& targets)
{
    // No check books anything, and every MAC is validated before booking, so one bad MAC rejects
    // the whole batch.
    if (targets.isEmpty())
        return QStringLiteral("No recorder is selected.");
    if (m_book.isRunning(kind))
        return NvrBatchBook::busyText();
    if (!m_client.isStarted())
        return m_client.lastError().isEmpty() ? QStringLiteral("No network adapter can send raw frames.")
                                              : m_client.lastError();
    for (const NvrBatchTarget& target : targets) {
        quint8 mac[6] = {};
        if (!ZvMac::fromColonText(target.mac, mac))
            return QStringLiteral("%1 is not a MAC address.").arg(target.mac);
    }
    // The batch is booked and the timer armed before the first request leaves, so a fast reply or
    // an immediate failure finds its entry.
    m_book.start(kind, targets);
    armTimer();
    return QString();
}

void NvrControlSession::sent(NvrBatchKind kind, const NvrBatchTarget& target, int status)
{
    emit logMessage(NvrBatchBook::startText(kind, target.ipv4Address, target.mac), false);
    if (status == 0)
        return;
    // The request did not leave this computer: the recorder cannot answer, so count it now.
    emit logMessage(m_client.lastError(), true);
    // The failed request is counted with the NetworkError result.
    NvrBatchLine line;
    if (m_book.complete(kind, target.mac, NvrRaw::NetworkError, line))
        record(line);
}

QString NvrControlSession::runBatch(NvrBatchKind kind, const QList<NvrBatchTarget>& targets,
                                    const QString& user, const QString& password, const NvrSystemTime& time)
{
    NvrCredentials credentials;
    QString reason;
    if (!NvrCredentials::make(nullptr, user, password, credentials, &reason))
        return reason;
    // The time payload is built once as a trial, so a bad time is reported before anything is
    // booked; the payload is discarded.
    if (kind == NvrBatchKind::SetTime) {
        QByteArray payload;
        int length = 0;
        if (!NvrRaw::systemTimePayload(time, credentials, QByteArray(), payload, length, &reason))
            return reason;
    }
    if (kind == NvrBatchKind::Modify)
        return QStringLiteral("A modification needs the new settings of each recorder.");
    reason = begin(kind, targets);
    if (!reason.isEmpty())
        return reason;
    for (const NvrBatchTarget& target : targets) {
        // The result is ignored because begin has already validated every MAC; credentials.mac is
        // overwritten for each target.
        ZvMac::fromColonText(target.mac, credentials.mac);
        int status = NvrRawClient::kSendFailed;
        if (kind == NvrBatchKind::Reboot)
            status = m_client.reboot(credentials.mac, credentials);
        else if (kind == NvrBatchKind::Reset)
            status = m_client.reset(credentials.mac, credentials);
        else
            status = m_client.setSystemTime(time, credentials);
        sent(kind, target, status);
    }
    return QString();
}

QString NvrControlSession::runModify(const QList<ZvNvrCtrl>& recorders, const QString& user,
                                     const QString& password)
{
    NvrCredentials credentials;
    QString reason;
    if (!NvrCredentials::make(nullptr, user, password, credentials, &reason))
        return reason;
    QList<NvrBatchTarget> targets;
    for (const ZvNvrCtrl& recorder : recorders) {
        // A recorder modified a moment ago still shows its old settings until it is found again.
        if (recorder.operationState() != 0)
            return QStringLiteral("%1 was just modified: search again before modifying it once more.")
                .arg(recorder.mac());
        QByteArray payload;
        int length = 0;
        // The first recorder whose payload cannot be built stops the whole batch, and it is named
        // by its MAC.
        if (!NvrRaw::setNetworkPayload(recorder, credentials, QByteArray(), payload, length, &reason))
            return QStringLiteral("%1: %2").arg(recorder.mac(), reason);
        targets.append(NvrBatchTarget{recorder.mac(), recorder.ipv4Address()});
    }
    reason = begin(NvrBatchKind::Modify, targets);
    if (!reason.isEmpty())
        return reason;
    // targets was filled in the order of recorders, so index i pairs them.
    for (int i = 0; i < recorders.size(); ++i) {
        ZvMac::fromColonText(recorders[i].mac(), credentials.mac);
        sent(NvrBatchKind::Modify, targets[i], m_client.setNetwork(recorders[i], credentials));
    }
    return QString();
}

void NvrControlSession::onReply(const NvrRawReply& reply)
{
    if (reply.messageType == NvrRaw::Search) {
        ZvNvrCtrl recorder;
        if (NvrRaw::recorderFromSearchReply(reply, recorder))
            emit recorderFound(recorder);
        return;
    }
    // The initial value is overwritten whenever kindOf returns true.
    NvrBatchKind kind = NvrBatchKind::Reboot;
    if (!kindOf(reply.messageType, kind))
        return;
    const QString mac = ZvMac::toDisplay(reply.sourceMac);
    zvPrint(QString::fromLatin1(logPrefix(kind)) + mac.toLower() +
            QStringLiteral(" result:%1").arg(reply.result));
    NvrBatchLine line;
    if (m_book.complete(kind, mac, reply.result, line))
        record(line);
}

void NvrControlSession::record(const NvrBatchLine& line)
{
    emit batchLine(line);
    // Completing an entry can change the next time-out, so the timer is re-armed.
    armTimer();
}

void NvrControlSession::checkTimeouts()
{
    const QList<NvrBatchLine> lines = m_book.expire();
    for (const NvrBatchLine& line : lines)
        emit batchLine(line);
    armTimer();
}

void NvrControlSession::armTimer()
{
    // A negative wait means nothing is pending; otherwise, e.g. 250, the timer fires in 250 ms.
    const qint64 wait = m_book.msUntilNextTimeout();
    if (wait < 0)
        m_timer.stop();
    else
        m_timer.start(static_cast<int>(wait));
}

NvrSystemTime NvrControlSession::systemTime(const QDateTime& moment)
{
    // Converting to local time makes the offset, daylight flag and zone name this computer's.
    // offsetFromUtc is in seconds: +3600 gives 60 minutes and -12600 gives -210.
    const QDateTime local = moment.toLocalTime();
    NvrSystemTime time;
    time.utcOffsetMinutes = local.offsetFromUtc() / 60;
    time.daylightSaving = local.isDaylightTime() ? 1 : 0;
    time.date = local.toString(QStringLiteral("yyyy-MM-dd"));
    time.time = local.toString(QStringLiteral("HH:mm:ss"));
    time.zoneName = QString::fromUtf8(local.timeZone().id());
    time.utcSeconds = local.toSecsSinceEpoch();
    return time;
}
