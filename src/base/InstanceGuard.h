#pragma once

#include <QString>

// Allows one running instance per user and key. The guard is an advisory lock on a file, which the
// kernel releases when the holder ends in any way, so a crashed or killed instance never blocks the
// next start (a shared-memory segment would outlive it).
class InstanceGuard final
{
public:
    explicit InstanceGuard(const QString& key);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process holds the guard, also when it already held it (a later start-up pass).
    bool tryAcquire();

    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
