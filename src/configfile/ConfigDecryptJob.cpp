/*
 * Runs decryptConfigFile on a QThread and reports the result through finished on the thread that
 * owns the job.
 */
#include "configfile/ConfigDecryptJob.h"

#include <QThread>

ConfigDecryptJob::ConfigDecryptJob(QObject* parent) : QObject(parent)
{
    // The registration lets DecryptResult travel through the queued connection below.
    qRegisterMetaType<DecryptResult>();
}

ConfigDecryptJob::~ConfigDecryptJob()
{
    if (m_thread)
        m_thread->wait();
}

bool ConfigDecryptJob::isRunning() const
{
    return m_running;
}

void ConfigDecryptJob::start(ConfigFileType type, const QString& path, const QByteArray& password,
                             const DecryptSettings& settings)
{
    if (m_running)
        return;
    // The previous thread has reported already; it may still be winding down.
    if (m_thread)
        m_thread->wait();
    m_running = true;
    auto result = std::make_shared<DecryptResult>();
    // The lambda copies its arguments. The shared result lives on until both the worker and the
    // finished handler have let go of it.
    m_thread.reset(QThread::create([=] { *result = decryptConfigFile(type, path, password, settings); }));
    // QThread::finished is emitted from the worker thread, so with this as the context the lambda
    // runs queued on the job's thread. m_running is cleared before the signal, so a connected slot
    // can call start again.
    connect(m_thread.get(), &QThread::finished, this, [this, result] {
        m_running = false;
        emit finished(*result);
    });
    m_thread->start();
}
