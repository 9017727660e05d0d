/*
 * Runs one recorder's status query as a pool task and turns each of the query's callbacks into the
 * matching signal of this object. The constructor copies the target and login. run keeps the
 * libraries by reference and emits done once the query has returned.
 */
#include "nvr/status/SDKThread.h"

SDKThread::SDKThread(const NvrStatusTarget& target, const NvrStatusLogin& login,
                     NvrStatusLibraries& libraries, QObject* parent)
    : QObject(parent), m_target(target), m_login(login), m_libraries(libraries)
{
    // Registering the type lets insertCamera carry an NvrCameraEntry through queued connections to
    // receivers in other threads.
    qRegisterMetaType<NvrCameraEntry>("NvrCameraEntry");
    // The pool must not delete the task after run, because its owner still reads it, for example
    // through target().
    setAutoDelete(false);
}

void SDKThread::run()
{
    NvrStatusEvents events;
    // The lambdas run on the pool thread, so each signal is emitted from there.
    events.changeStatus = [this](const QString& target, const QString& status) {
        emit changeStatus(target, status);
    };
    events.changeUptime = [this](const QString& target, const QString& uptime) {
        emit changeUptime(target, uptime);
    };
    events.logMessage = [this](const QString& text) { emit logMessage(text); };
    events.insertCamera = [this](const QString& target, const NvrCameraEntry& camera) {
        emit insertCamera(target, camera);
    };
    NvrStatusQuery::run(m_target, m_login, m_libraries, events);
    // done is emitted only after NvrStatusQuery::run returns, so it comes after every other signal
    // this run emits.
    emit done(m_target.address);
}
