/*
 * Keeps passwords in a session hash and mirrors writes and deletes into the desktop keychain
 * through QtKeychain jobs. Reads reach the keychain only for keys the session does not know.
 * Writes and deletes wait per key in m_pending and start one job per key at a time, and each
 * finished job starts the next. The first keychain error marks the store unavailable, and from
 * then on values stay in memory only.
 */
#include "base/SecretStore.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qt5keychain/keychain.h>

SecretStore::SecretStore(const QString& service, QObject* parent) : QObject(parent), m_service(service) {}

SecretStore::~SecretStore() = default;

SecretStore& SecretStore::instance()
{
    static SecretStore store(QStringLiteral("Kestrix Tools"));
    return store;
}

void SecretStore::load(const QString& key, QObject* context, std::function<void(const QString&)> done)
{
    const auto known = m_session.constFind(key);
    // With the store unavailable, done runs at once with the session value, which is empty for an
    // unknown key.
    if (known != m_session.constEnd() || !m_available) {
        done(m_session.value(key));
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(key);
    const QPointer<QObject> guard(context);
    connect(job, &QKeychain::Job::finished, this,
            [this, key, guard, done = std::move(done)](QKeychain::Job* job) {
                const auto* read = static_cast<QKeychain::ReadPasswordJob*>(job);
                // EntryNotFound leaves the session without the key, so done gets an empty text;
                // any other error disables the store.
                if (read->error() == QKeychain::NoError) {
                    // A value typed while the read was under way is newer than the stored one.
                    if (!m_session.contains(key))
                        m_session.insert(key, read->textData());
                } else if (read->error() != QKeychain::EntryNotFound) {
                    markUnavailable(read->errorString());
                }
                // The QPointer turns null once context is destroyed, so the callback is skipped
                // rather than reaching a dead object.
                if (guard)
                    done(m_session.value(key));
            });
    job->start();
}

void SecretStore::save(const QString& key, const QString& value, bool persist)
{
    m_session.insert(key, value);
    if (!persist || !m_available)
        return;
    // A second save before the first write starts replaces the waiting value, so only the newest
    // is written.
    m_pending.insert(key, value);
    startNext(key);
}

void SecretStore::erase(const QString& key, bool forgetSession)
{
    if (forgetSession)
        m_session.remove(key);
    if (!m_available)
        return;
    // nullopt marks a delete and replaces any value still waiting for this key.
    m_pending.insert(key, std::nullopt);
    startNext(key);
}

void SecretStore::startNext(const QString& key)
{
    // While a job for this key runs, the newer pending entry waits until onWriteFinished calls
    // here again.
    if (m_busy.contains(key) || !m_pending.contains(key))
        return;
    const std::optional<QString> value = m_pending.take(key);
    QKeychain::Job* job = nullptr;
    if (value) {
        auto* write = new QKeychain::WritePasswordJob(m_service, this);
        write->setTextData(*value);
        job = write;
    } else {
        job = new QKeychain::DeletePasswordJob(m_service, this);
    }
    job->setKey(key);
    m_busy.insert(key);
    connect(job, &QKeychain::Job::finished, this,
            [this, key](QKeychain::Job* finished) { onWriteFinished(key, finished); });
    job->start();
}

void SecretStore::onWriteFinished(const QString& key, QKeychain::Job* job)
{
    m_busy.remove(key);
    const bool deleting = qobject_cast<QKeychain::DeletePasswordJob*>(job) != nullptr;
    // Deleting a key that is not stored counts as success.
    if (job->error() != QKeychain::NoError && !(deleting && job->error() == QKeychain::EntryNotFound)) {
        markUnavailable(job->errorString());
        // Waiting writes are dropped. With m_available false, later save and erase calls keep
        // values in memory only.
        m_pending.clear();
        return;
    }
    if (!deleting)
        emit stored(key);
    startNext(key);
}

void SecretStore::markUnavailable(const QString& reason)
{
    // Reads and writes both end here; only the first failure is recorded and signalled.
    if (!m_available)
        return;
    m_available = false;
    m_reason = reason;
    qWarning().noquote() << "Secret store unavailable, passwords are kept for this session only:" << reason;
    emit unavailable(reason);
}

bool SecretStore::waitUntilIdle(int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!m_busy.isEmpty() || !m_pending.isEmpty()) {
        const int left = timeoutMs - int(elapsed.elapsed());
        if (left <= 0)
            return false;
        QEventLoop loop;
        // Each pass runs a nested event loop for at most 50 ms so that finished signals can
        // arrive, then checks again. With timeoutMs 120 the slices are about 50, 50 and 20 ms.
        QTimer::singleShot(qMin(left, 50), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
