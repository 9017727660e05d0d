#pragma once

#include "configfile/ConfigFileDecryption.h"

#include <QObject>
#include <memory>

class QThread;

// Runs one decryption on a worker thread (the key derivation alone takes a noticeable moment) and
// reports on the thread that owns the job.
class ConfigDecryptJob final : public QObject
{
    Q_OBJECT

public:
    explicit ConfigDecryptJob(QObject* parent = nullptr);
    // Waits for a decryption still running: it cannot be cancelled halfway, and it is short.
    ~ConfigDecryptJob() override;

    bool isRunning() const;
    // Ignored while a decryption runs.
    void start(ConfigFileType type, const QString& path, const QByteArray& password,
               const DecryptSettings& settings = DecryptSettings::load());

signals:
    void finished(const DecryptResult& result);

private:
    std::unique_ptr<QThread> m_thread;
    bool m_running = false;
};
