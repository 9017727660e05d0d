#pragma once

#include "discovery/codec/ActivationCrypto.h"
#include "discovery/codec/ZvspDocuments.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class DiscoveryService;
struct ZvspCameraEvent;

// What the user asked for in the activation dialog; kept for the whole run.
struct ActivationRequest
{
    QString password;
    bool setQuestions = false;
    std::array<ZvspDocuments::SecurityQuestion, 3> questions;
    bool raw = false; // start over raw frames instead of UDP
};

// Gives a list of inactive cameras their first password, in batches: a challenge to each camera of
// the batch, the password protected with the key text the camera answers, and the camera's verdict;
// then the next batch. A camera whose challenge fails over UDP is asked again over raw frames. With
// security questions, each activated camera then gets a second challenge and the protected answers.
class IpcActivationRun : public QObject
{
    Q_OBJECT

public:
    // Per-camera results in the maps below and in the batch signals.
    enum Result
    {
        Succeeded = 1,
        DeviceFailed = -1, // refused, or no answer in time
        LocalFailed = -2,  // the answer could not be used (challenge did not decrypt, request not sent)
    };
    static constexpr int kAnswerDelayMs = 200;

    explicit IpcActivationRun(DiscoveryService& service, QObject* parent = nullptr);
    ~IpcActivationRun() override;

    void setBatchSize(int cameras);
    void setIv(const QByteArray& iv);
    // Pause between a challenge answer and the request that follows it.
    void setAnswerDelay(int ms);
    // Recorders instead of cameras: their requests carry the recorder type and their answers arrive as
    // the recorder results of discovery. The exchange is the same.
    void setRecorders(bool recorders) { m_recorders = recorders; }

    // Starts the run for cameras given by upper-cased colon MAC, in this order. False when a run is
    // going on, the list is empty, or no key pair could be made (then keyFailure was raised).
    bool start(const QStringList& macs, const ActivationRequest& request);
    // Gives cameras that are already activated the request's security questions, with the request's
    // password as their current one: the same challenge and protected answers, in batches.
    bool startQuestions(const QStringList& macs, const ActivationRequest& request);
    bool isRunning() const { return m_running; }
    QMap<QString, int> activationResults() const { return m_activation; }
    QMap<QString, int> questionResults() const { return m_questions; }

signals:
    // An entry for the operation log.
    void log(const QString& text, bool failure);
    void keyFailure(const QString& text);
    // A camera's UDP challenge failed; it is asked again over raw frames.
    void sig_activeByPcap(const QString& mac);
    // One camera has its result in the activation or in the security-question phase; text says why
    // when it failed.
    void settled(const QString& mac, bool questions, int result, const QString& text);
    // One batch has a result for every camera in it.
    void sig_activateDone(const QMap<QString, int>& results);
    void sig_setSQADone(const QMap<QString, int>& results);
    // "Total Activation: ..." and "Total SQA: ..." once every camera is done.
    void activationSummary(const QString& text, int total, int succeeded, int failed);
    void questionsSummary(const QString& text, int total, int succeeded, int failed);
    void finished();

private:
    enum class Stage
    {
        Idle,
        Challenging,
        Answering, // the protected request is on its way
        Done,
    };
    struct Camera
    {
        Stage stage = Stage::Idle;
        bool triedRaw = false;
        bool raw = false; // the path that worked for the challenge
    };
    enum class Phase
    {
        Activation,
        Questions,
    };

    bool begin(const QStringList& macs, const ActivationRequest& request, Phase phase);
    void startBatch();
    void sendChallenge(const QString& mac, bool raw);
    void onEvent(const ZvspCameraEvent& answer);
    void onRecorderResult(int kind, int result, const QString& mac, const QString& keyId,
                          const QString& challengeKey);
    void onChallengeAnswer(const QString& mac, const ZvspCameraEvent& answer);
    void answerChallenge(const QString& mac, const QByteArray& challenge, const QString& keyId, bool raw);
    void settle(const QString& mac, int result, const QString& logText);
    void finishPhase();
    QString failureText(int result) const;
    QString prefix(const QString& mac) const;

    DiscoveryService& m_service;
    int m_batchSize = 30;
    QByteArray m_iv;
    int m_answerDelay = kAnswerDelayMs;
    bool m_running = false;
    bool m_recorders = false;
    Phase m_phase = Phase::Activation;
    ActivationRequest m_request;
    std::unique_ptr<ActivationCrypto::KeyPair> m_keys;
    QStringList m_order; // cameras of the current phase, in order
    int m_next = 0;      // first camera of the next batch
    QStringList m_batch; // cameras of the current batch
    QHash<QString, Camera> m_cameras;
    // The path each camera's activation challenge worked on: its questions go the same way.
    QHash<QString, bool> m_usedRaw;
    QMap<QString, int> m_batchResults;
    QMap<QString, int> m_activation;
    QMap<QString, int> m_questions;
};
