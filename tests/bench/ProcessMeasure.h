#pragma once

// Runs a program as a child with stdin from a file and its output discarded, and reports its own wall
// time, CPU time and peak memory: the figures the LAN benchmarks compare with a baseline tool.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QStringList>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ProcessMeasure {

struct Measured
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakKib = 0;
    int exitCode = -1;
};

// Runs a program with stdin from a file and its output discarded; its own CPU time and peak memory.
inline Measured measure(const QStringList& command, const QString& stdinPath)
{
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& arg : command)
        storage.push_back(arg.toLocal8Bit());
    for (QByteArray& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.toLocal8Bit().constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Measured measured;
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        measured.wallSeconds = wall.elapsed() / 1000.0;
        measured.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        measured.peakKib = usage.ru_maxrss;
        measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return measured;
}

inline QJsonObject toJson(const Measured& measured)
{
    return QJsonObject{{QStringLiteral("wall"), measured.wallSeconds},
                       {QStringLiteral("cpu"), measured.cpuSeconds},
                       {QStringLiteral("peakKib"), double(measured.peakKib)},
                       {QStringLiteral("exit"), measured.exitCode}};
}

} // namespace ProcessMeasure
