/*
 * Activates cameras found by discovery, and can then set their security questions, in batches
 * through the discovery service. A run generates a key pair and sends each camera of a batch a
 * challenge that carries the public key. It decrypts the challenge the camera answers with, and
 * sends back the password, and the question answers, protected with the decrypted text and the IV.
 * m_cameras tracks each camera's stage, and settle() records one result per camera; once the whole
 * batch is settled, the batch signal goes out and the next batch starts from the event loop. After
 * the last batch, finishPhase reports a summary and, when asked, runs the questions phase over the
 * cameras that were activated.
 */
#include "ipc/IpcActivationRun.h"

#include "base/Language.h"
#include "discovery/DiscoveryService.h"
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/records/ZvMac.h"

#include <QTimer>

namespace {

int countOf(const QMap<QString, int>& results, bool succeeded)
{
    int count = 0;
    for (int result : results)
        count += (result == IpcActivationRun::Succeeded) == succeeded ? 1 : 0;
    return count;
}

} // namespace

IpcActivationRun::IpcActivationRun(DiscoveryService& service, QObject* parent)
    : QObject(parent), m_service(service), m_iv(ActivationCrypto::defaultIv())
{
    // The per-camera results travel through queued connections and signal spies.
    qRegisterMetaType<QMap<QString, int>>();
    connect(&m_service, &DiscoveryService::ipcActivationEvent, this, &IpcActivationRun::onEvent);
    // Answers that come through recorders arrive on their own signal and are turned into camera
    // events by onRecorderResult.
    connect(&m_service, &DiscoveryService::nvrResult, this, &IpcActivationRun::onRecorderResult);
}

void IpcActivationRun::onRecorderResult(int kind, int result, const QString& mac, const QString& keyId,
                                        const QString& challengeKey)
{
    // Recorder answers are ignored unless m_recorders is set.
    if (!m_recorders)
        return;
    ZvspCameraEvent answer;
    switch (static_cast<ZvspNvrKind>(kind)) {
    case ZvspNvrKind::Challenge:
        answer.event = ZvspEvent::Challenge;
        break;
    case ZvspNvrKind::Activate:
        answer.event = ZvspEvent::Activate;
        break;
    case ZvspNvrKind::SetSqaChallenge:
        answer.event = ZvspEvent::SetSqaChallenge;
        break;
    case ZvspNvrKind::SetSqa:
        answer.event = ZvspEvent::SetSqa;
        break;
    // Recorder answer kinds without a matching event are dropped.
    default:
        return;
    }
    // An answer whose MAC does not parse cannot be matched to a camera and is dropped.
    if (!ZvMac::fromColonText(mac, answer.record.mac))
        return;
    answer.record.result = result;
    answer.record.keyId = keyId;
    ZvText::copy(answer.record.challengeKey, challengeKey);
    onEvent(answer);
}

IpcActivationRun::~IpcActivationRun() = default;

void IpcActivationRun::setBatchSize(int cameras)
{
    // Zero or a negative count falls back to 30 cameras per batch.
    m_batchSize = cameras > 0 ? cameras : 30;
}

void IpcActivationRun::setIv(const QByteArray& iv)
{
    m_iv = iv;
}

void IpcActivationRun::setAnswerDelay(int ms)
{
    m_answerDelay = ms;
}

bool IpcActivationRun::start(const QStringList& macs, const ActivationRequest& request)
{
    return begin(macs, request, Phase::Activation);
}

bool IpcActivationRun::startQuestions(const QStringList& macs, const ActivationRequest& request)
{
    ActivationRequest questions = request;
    questions.setQuestions = true;
    return begin(macs, questions, Phase::Questions);
}

bool IpcActivationRun::begin(const QStringList& macs, const ActivationRequest& request, Phase phase)
{
    // A start is refused while a run is going, and for an empty list.
    if (m_running || macs.isEmpty())
        return false;
    // A fresh key pair is made for every run. If that fails, the phase's failure text is emitted
    // and the run stays idle.
    m_keys = ActivationCrypto::KeyPair::generate();
    if (!m_keys) {
        emit keyFailure(phase == Phase::Activation
                            ? langText(85004, QStringLiteral("Fail to activate device."))
                            : langText(81011, QStringLiteral("Fail to set the security question.")));
        return false;
    }
    m_request = request;
    m_running = true;
    m_phase = phase;
    m_activation.clear();
    m_questions.clear();
    m_usedRaw.clear();
    m_order.clear();
    // MACs are normalized and duplicates dropped, keeping the first order, so no camera appears
    // twice in a batch.
    for (const QString& mac : macs) {
        const QString key = ZvMac::normalized(mac);
        if (!m_order.contains(key))
            m_order.append(key);
    }
    m_next = 0;
    startBatch();
    return true;
}

void IpcActivationRun::startBatch()
{
    if (m_next >= m_order.size()) {
        finishPhase();
        return;
    }
    // Example: 70 cameras with a batch size of 30 run as batches of 30, 30 and 10, and m_next
    // moves past each batch.
    m_batch = m_order.mid(m_next, m_batchSize);
    m_next += m_batch.size();
    m_batchResults.clear();
    m_cameras.clear();
    for (const QString& mac : m_batch) {
        Camera camera;
        // The questions phase reuses the path each camera answered on during activation; a camera
        // without a recorded path uses the request's setting.
        camera.raw = m_phase == Phase::Activation ? m_request.raw : m_usedRaw.value(mac, m_request.raw);
        m_cameras.insert(mac, camera);
    }
    // A failed send settles its camera at once; the copy keeps the loop safe from that.
    const QStringList batch = m_batch;
    for (const QString& mac : batch) {
        if (m_cameras.value(mac).stage == Stage::Idle)
            sendChallenge(mac, m_cameras.value(mac).raw);
    }
}

void IpcActivationRun::sendChallenge(const QString& mac, bool raw)
{
    quint8 bytes[ZvMac::kSize] = {};
    ZvMac::fromColonText(mac, bytes);
    Camera& camera = m_cameras[mac];
    camera.stage = Stage::Challenging;
    camera.raw = raw;
    const auto kind = m_phase == Phase::Activation ? ZvspDocuments::ChallengeKind::Challenge
                                                   : ZvspDocuments::ChallengeKind::SetSqaChallenge;
    // A non-zero return from the service settles the camera at once as a local failure.
    if (m_service.sendChallenge(bytes, QString::fromLatin1(m_keys->publicKeyPem()), kind, m_recorders, raw) !=
        0)
        settle(mac, LocalFailed, failureText(ZvIpcInfo::Failed));
}

void IpcActivationRun::onEvent(const ZvspCameraEvent& answer)
{
    if (!m_running)
        return;
    const QString mac = ZvMac::toDisplay(answer.record.mac);
    const auto it = m_cameras.constFind(mac);
    // Answers for cameras outside the current batch are ignored.
    if (it == m_cameras.constEnd())
        return;
    const bool activation = m_phase == Phase::Activation;
    const ZvspEvent challengeEvent = activation ? ZvspEvent::Challenge : ZvspEvent::SetSqaChallenge;
    const ZvspEvent answerEvent = activation ? ZvspEvent::Activate : ZvspEvent::SetSqa;
    // The stage checks drop repeated answers: a challenge answer counts only while the camera is
    // Challenging, and a final answer only while it is Answering.
    if (answer.event == challengeEvent && it->stage == Stage::Challenging) {
        onChallengeAnswer(mac, answer);
    } else if (answer.event == answerEvent && it->stage == Stage::Answering) {
        if (answer.record.result != ZvIpcInfo::Success) {
            settle(mac, DeviceFailed, failureText(answer.record.result));
        } else if (activation) {
            settle(mac, Succeeded, langText(85005, QStringLiteral("Device activate successfully.")));
        } else {
            settle(mac, Succeeded,
                   langText(81012, QStringLiteral("Set the security question successfully.")));
        }
    }
    // Anything else is a second copy through another adapter, or belongs to another request.
}

void IpcActivationRun::onChallengeAnswer(const QString& mac, const ZvspCameraEvent& answer)
{
    Camera& camera = m_cameras[mac];
    // rawPath tells which path the answer came over. The reply goes the same way, and during
    // activation that path is kept for the questions phase.
    const bool overRaw = answer.record.rawPath != 0;
    if (answer.record.result == ZvIpcInfo::Success) {
        camera.stage = Stage::Answering;
        camera.raw = overRaw;
        if (m_phase == Phase::Activation)
            m_usedRaw.insert(mac, overRaw);
        // The copy stops at the end of the challengeKey field, even when that field holds no
        // terminator.
        const QByteArray challenge(
            answer.record.challengeKey,
            int(ZvText::boundedLength(answer.record.challengeKey, sizeof answer.record.challengeKey)));
        const QString keyId = answer.record.keyId;
        // The reply is sent after m_answerDelay through the event loop. The lambda captures copies
        // of everything it needs, because answer does not outlive this call.
        QTimer::singleShot(m_answerDelay, this, [this, mac, challenge, keyId, overRaw] {
            answerChallenge(mac, challenge, keyId, overRaw);
        });
        return;
    }
    // During activation, a failed challenge answer over UDP is retried once over raw frames;
    // triedRaw stops a second retry, and the questions phase never retries.
    if (!overRaw && !camera.triedRaw && m_phase == Phase::Activation) {
        // Some cameras take the exchange only over the link layer: ask this one again that way.
        camera.triedRaw = true;
        emit sig_activeByPcap(mac);
        emit log(prefix(mac) +
                     langText(990820, QStringLiteral("No usable answer over UDP, trying raw frames.")),
                 false);
        sendChallenge(mac, true);
        return;
    }
    settle(mac, DeviceFailed, failureText(answer.record.result));
}

void IpcActivationRun::answerChallenge(const QString& mac, const QByteArray& challenge, const QString& keyId,
                                       bool raw)
{
    // This is checked again because during the delay the camera may have been settled or the run
    // may have ended.
    if (!m_running || m_cameras.value(mac).stage != Stage::Answering)
        return;
    const auto keyText = m_keys->decryptChallenge(challenge);
    const QByteArray password =
        keyText ? ActivationCrypto::protect(*keyText, m_request.password.toUtf8(), m_iv) : QByteArray();
    // A challenge that does not decrypt, or a password that cannot be protected, settles the
    // camera as a local failure.
    if (password.isEmpty()) {
        settle(mac, LocalFailed, failureText(ZvIpcInfo::Failed));
        return;
    }
    quint8 bytes[ZvMac::kSize] = {};
    ZvMac::fromColonText(mac, bytes);
    int sent = -1;
    if (m_phase == Phase::Activation) {
        sent = m_service.sendActivate(bytes, QString::fromLatin1(password), keyId, raw, m_recorders);
    } else {
        std::array<ZvspDocuments::SecurityQuestion, 3> questions = m_request.questions;
        for (ZvspDocuments::SecurityQuestion& question : questions) {
            // Each of the three answers is protected with the same decrypted key text, and one
            // failure fails the camera.
            const QByteArray answer = ActivationCrypto::protect(*keyText, question.answer.toUtf8(), m_iv);
            if (answer.isEmpty()) {
                settle(mac, LocalFailed, failureText(ZvIpcInfo::Failed));
                return;
            }
            question.answer = QString::fromLatin1(answer);
        }
        sent = m_service.sendSetSqa(bytes, QString::fromLatin1(password), keyId, questions, raw, m_recorders);
    }
    if (sent != 0)
        settle(mac, LocalFailed, failureText(ZvIpcInfo::Failed));
}

QString IpcActivationRun::failureText(int result) const
{
    if (m_phase == Phase::Activation) {
        return result == ZvIpcInfo::TimedOut
                   ? langText(85007, QStringLiteral("Fail to activate device, connection timed out."))
                   : langText(85004, QStringLiteral("Fail to activate device."));
    }
    return result == ZvIpcInfo::TimedOut
               ? langText(85009, QStringLiteral("Fail to set the security question, connection timed out."))
               : langText(81011, QStringLiteral("Fail to set the security question."));
}

QString IpcActivationRun::prefix(const QString& mac) const
{
    // In the questions phase the camera's current IP is added when the service still lists it.
    QString text = QStringLiteral("[%1] ").arg(mac);
    if (m_phase == Phase::Questions) {
        const ZvIpcInfoEx* camera = m_service.lists()->find(mac);
        if (camera)
            text += QStringLiteral("[%1] ").arg(camera->ipv4Address());
    }
    return text;
}

void IpcActivationRun::settle(const QString& mac, int result, const QString& logText)
{
    Camera& camera = m_cameras[mac];
    // Each camera is settled only once; later calls do nothing, so no result is counted twice.
    if (camera.stage == Stage::Done)
        return;
    camera.stage = Stage::Done;
    m_batchResults.insert(mac, result);
    (m_phase == Phase::Activation ? m_activation : m_questions).insert(mac, result);
    emit log(prefix(mac) + logText, result != Succeeded);
    emit settled(mac, m_phase == Phase::Questions, result, logText);
    // The batch is done only when every camera in it has a result.
    if (m_batchResults.size() < m_batch.size())
        return;
    if (m_phase == Phase::Activation)
        emit sig_activateDone(m_batchResults);
    else
        emit sig_setSQADone(m_batchResults);
    // The next batch starts from the event loop, so that receivers of the batch signal see a
    // settled state.
    QTimer::singleShot(0, this, &IpcActivationRun::startBatch);
}

void IpcActivationRun::finishPhase()
{
    if (m_phase == Phase::Activation) {
        const int ok = countOf(m_activation, true);
        const int failed = m_activation.size() - ok;
        emit activationSummary(langText(85010, QStringLiteral("Total Activation: %1   Success: %2  Fail: %3"))
                                   .arg(m_activation.size())
                                   .arg(ok)
                                   .arg(failed),
                               m_activation.size(), ok, failed);
        // The questions phase runs only when it was asked for and at least one camera was
        // activated. For example, if 3 of 5 cameras were activated, questions go to those 3, in
        // their first order.
        if (m_request.setQuestions && ok > 0) {
            QStringList activated;
            for (const QString& mac : qAsConst(m_order)) {
                if (m_activation.value(mac) == Succeeded)
                    activated.append(mac);
            }
            m_order = activated;
            m_phase = Phase::Questions;
            m_next = 0;
            startBatch();
            return;
        }
    } else {
        const int ok = countOf(m_questions, true);
        const int failed = m_questions.size() - ok;
        emit questionsSummary(langText(85011, QStringLiteral("Total SQA: %1   Success: %2  Fail: %3"))
                                  .arg(m_questions.size())
                                  .arg(ok)
                                  .arg(failed),
                              m_questions.size(), ok, failed);
    }
    // The key pair is dropped at the end, so the next run must generate a new one.
    m_running = false;
    m_keys.reset();
    emit finished();
}
