#pragma once

#include "base/Clock.h"
#include "discovery/capture/ZvspAdapters.h"
#include "discovery/capture/ZvspCapture.h"
#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/batch/NvrBatchBook.h"
#include "nvr/raw/NvrRawClient.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

// The recorder operations of the recorder page and the command line over the raw-Ethernet control
// protocol: searches, and batches of modification, reboot, reset and time setting addressed by MAC. The
// capture threads' replies are handed to this object's thread, which does the bookkeeping and reports
// by signals; no result is lost or counted twice, and every batch ends within its time-out.
class NvrControlSession : public QObject
{
    Q_OBJECT

public:
    NvrControlSession(CaptureOpener& opener, const ZvspAdapterTable& table, const Clock& clock,
                      QObject* parent = nullptr);
    ~NvrControlSession() override;

    // The text that enters the authentication field (a setting).
    void setDeviceText(const QString& text);
    // False, with the reason, when no adapter can send or receive raw frames.
    bool start(QString* reason = nullptr);
    bool isStarted() const;
    // 0 when the search went out on at least one adapter.
    int search();

    // Sends the batch; an empty text when its requests went out. Otherwise nothing was sent or counted and
    // the text says why: no target, a batch of this kind still running, credentials that cannot be sent,
    // or no adapter that can send.
    QString runBatch(NvrBatchKind kind, const QList<NvrBatchTarget>& targets, const QString& user,
                     const QString& password, const NvrSystemTime& time = NvrSystemTime());
    // Network modification: each record carries the recorder's MAC and its new settings.
    QString runModify(const QList<ZvNvrCtrl>& recorders, const QString& user, const QString& password);
    bool isRunning(NvrBatchKind kind) const { return m_book.isRunning(kind); }
    QString lastError() const { return m_client.lastError(); }

    // The system time of this computer as the recorders take it.
    static NvrSystemTime systemTime(const QDateTime& moment);

public slots:
    // Ends the batches whose time-out has passed (the session's timer calls it too).
    void checkTimeouts();

signals:
    void recorderFound(const ZvNvrCtrl& recorder);
    // A log line: the start of a request, or a failure to send it.
    void logMessage(const QString& text, bool failure);
    // A recorder's result (or time-out); the last one of a batch carries the summary.
    void batchLine(const NvrBatchLine& line);

private:
    void onReply(const NvrRawReply& reply);
    void record(const NvrBatchLine& line);
    void armTimer();
    QString begin(NvrBatchKind kind, const QList<NvrBatchTarget>& targets);
    void sent(NvrBatchKind kind, const NvrBatchTarget& target, int status);

    NvrRawClient m_client;
    NvrBatchBook m_book;
    QTimer m_timer;
};

Q_DECLARE_METATYPE(NvrBatchKind)
Q_DECLARE_METATYPE(NvrBatchLine)
