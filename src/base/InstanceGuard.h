#pragma once

#include <QString>

// Allows one running instance per user and key. The guard is an advisory lock on a file, which the
// kernel releases when the holder ends in any way, so a crashed or killed instance never blocks the
// next start (a shared-memory segment would outlive it). The file lives in a folder that only this
// user can write (runtimeDir()), so no other user can take the lock first and keep the program from
// starting.
class InstanceGuard final
{
public:
    explicit InstanceGuard(const QString& key);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process holds the guard, also when it already held it (a later start-up pass).
    // Without a private folder there is no lock that another user could not take first: the guard
    // then lets every start through (and says so in the log) rather than block.
    bool tryAcquire();

    // Empty when no private folder is available.
    QString lockFilePath() const { return m_path; }

    // $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may enter; otherwise the
    // folder "kestrix-tools" in the user's cache folder, created with mode 0700 and held to the same
    // checks. Empty when neither passes.
    static QString runtimeDir();

private:
    QString m_path;
    int m_fd = -1;
};
