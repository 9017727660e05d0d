#pragma once

#include "nvr/status/NvrStatusQuery.h"

#include <QObject>
#include <QRunnable>

// One recorder's status query as a task of a bounded pool. Its inputs are copied when it is made; it
// reports by signals, which reach receivers in other threads queued. The pool does not delete it: its
// owner does, after the pool has finished with it.
class SDKThread : public QObject, public QRunnable
{
    Q_OBJECT

public:
    SDKThread(const NvrStatusTarget& target, const NvrStatusLogin& login,
              NvrStatusLibraries& libraries = NvrStatusLibraries::system(), QObject* parent = nullptr);

    void run() override;
    QString target() const { return m_target.address; }

signals:
    void changeStatus(const QString& target, const QString& status);
    void changeUptime(const QString& target, const QString& uptime);
    void logMessage(const QString& text);
    void insertCamera(const QString& target, const NvrCameraEntry& camera);
    void done(const QString& target);

private:
    const NvrStatusTarget m_target;
    const NvrStatusLogin m_login;
    NvrStatusLibraries& m_libraries;
};
