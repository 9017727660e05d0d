#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

namespace QKeychain {
class Job;
}

// Passwords the user asks the program to remember go to the desktop's secret store (Secret Service
// through QtKeychain), never into the settings files. Every value also lives in memory for the
// session, so a desktop without a secret store still works until the program ends; unavailable() is
// emitted once when the store turns out to be missing or refusing.
class SecretStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecretStore)

public:
    explicit SecretStore(const QString& service, QObject* parent = nullptr);
    ~SecretStore() override;

    // The store of this process (service "Kestrix Tools").
    static SecretStore& instance();

    // Calls done with the value: at once when the session knows it, else once the store answered
    // (an empty text when nothing is stored). done is dropped when context is gone by then.
    void load(const QString& key, QObject* context, std::function<void(const QString&)> done);
    // Keeps the value for the session and, when persist is set, writes it to the store.
    void save(const QString& key, const QString& value, bool persist);
    // Deletes the stored value; the session value stays unless forgetSession is set.
    void erase(const QString& key, bool forgetSession);

    bool isAvailable() const { return m_available; }
    QString unavailableReason() const { return m_reason; }
    // Runs the event loop until every write and delete reached the store, or timeoutMs passed.
    bool waitUntilIdle(int timeoutMs);

signals:
    void unavailable(const QString& reason);
    // The store has taken a value that save() was given with persist set.
    void stored(const QString& key);

private:
    void startNext(const QString& key);
    void onWriteFinished(const QString& key, QKeychain::Job* job);
    void markUnavailable(const QString& reason);

    QString m_service;
    QHash<QString, QString> m_session;
    // Per key, the newest value still to be written (nullopt: delete); one job per key at a time, so
    // fast typing costs one write in flight and one waiting, not one per keystroke.
    QHash<QString, std::optional<QString>> m_pending;
    QSet<QString> m_busy;
    bool m_available = true;
    QString m_reason;
};
