#pragma once

#include "discovery/records/ZvIpcInfo.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class DiscoveryService;
struct ZvspCameraEvent;

// Sends network modifications to a list of cameras one after another and collects each camera's
// answer (or time-out). Sending pauses briefly between cameras, longer after a failed send, so that
// a batch does not flood the link; the answers come later from the devices.
class IpcModifyBatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPauseAfterEachMs = 20;
    static constexpr int kPauseAfterFailureMs = 100;

    struct Outcome
    {
        enum State
        {
            Waiting, // not sent yet, or sent and not answered
            Succeeded,
            Failed,
        };
        State state = Waiting;
        int result = 0;  // the device's result (1: no answer in time; -1 when the send itself failed)
        QString message; // why it failed, as the user reads it
        ZvIpcInfo request;
    };

    // Hands one request to the adapters: 0 when at least one sent it.
    using Sender = std::function<int(const ZvIpcInfo& request)>;

    explicit IpcModifyBatch(DiscoveryService& service, QObject* parent = nullptr);

    void setPauses(int afterEachMs, int afterFailureMs);
    // Replaces the service's sending (a test that plays the link without adapters).
    void setSender(Sender sender) { m_send = std::move(sender); }

    // Starts sending, in the given order. Refused (false) while a batch is running or when empty.
    bool start(const QVector<ZvIpcInfo>& requests);
    bool isRunning() const { return m_running; }
    // By upper-cased colon MAC.
    QMap<QString, Outcome> outcomes() const { return m_outcomes; }
    int succeeded() const;
    int failed() const;

signals:
    // The request could not be sent at all (no adapter took it).
    void sendFailed(const QString& mac, const QString& logText);
    // Every request went out; answers may still come.
    void allSent();
    // A camera answered or stayed silent until its time-out.
    void deviceAnswered(const QString& mac, bool succeeded, const QString& message);
    // Every camera has its outcome.
    void finished(int succeeded, int failed);

private:
    void sendNext();
    void onAnswer(const ZvspCameraEvent& answer);
    void settle(const QString& mac, Outcome::State state, int result, const QString& message);

    DiscoveryService& m_service;
    Sender m_send;
    QVector<ZvIpcInfo> m_queue;
    int m_next = 0;
    int m_pending = 0;
    bool m_running = false;
    int m_pauseAfterEach = kPauseAfterEachMs;
    int m_pauseAfterFailure = kPauseAfterFailureMs;
    QMap<QString, Outcome> m_outcomes;
};
