#include "base/LogThread.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

TEST(LogThread, QueuedLinesSplitAtMidnightIntoOneFilePerDay)
{
    QTemporaryDir dir;
    std::atomic<int> day{0};
    auto today = [&day] { return QDate(2026, 12, 31).addDays(day.load()); };
    {
        LogThread logger(dir.path(), today);
        QMetaObject::invokeMethod(&logger, "onWriteLog", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("before")));
        // Wait for the first line before moving the clock past midnight.
        QMetaObject::invokeMethod(
            &logger, [] {}, Qt::BlockingQueuedConnection);
        day = 1;
        QMetaObject::invokeMethod(&logger, "onWriteLog", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("after")));
        logger.aboutToStopThread();

        // Stopped and started again (a later start-up pass): lines are written, not queued forever.
        logger.ensureRunning();
        QMetaObject::invokeMethod(&logger, "onWriteLog", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("again")));
    }
    const QString logDir = dir.filePath(QStringLiteral("Operate Log"));
    EXPECT_EQ(linesOf(logDir + QStringLiteral("/2026-12-31.log")), QStringList{QStringLiteral("before")});
    EXPECT_EQ(linesOf(logDir + QStringLiteral("/2027-01-01.log")),
              (QStringList{QStringLiteral("after"), QStringLiteral("again")}));
}

TEST(LogThread, UnwritableFileLosesOnlyThatLine)
{
    QTemporaryDir dir;
    LogThread logger(dir.path(), [] { return QDate(2026, 1, 2); });
    const QString logFile = logger.logDirectory() + QStringLiteral("/2026-01-02.log");
    ASSERT_TRUE(QDir().mkpath(logFile)); // a folder where the file should be: open fails
    QMetaObject::invokeMethod(&logger, "onWriteLog", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("lost")));
    QMetaObject::invokeMethod(
        &logger, [] {}, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(QDir().rmdir(logFile));
    QMetaObject::invokeMethod(&logger, "onWriteLog", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("kept")));
    logger.aboutToStopThread();
    EXPECT_EQ(linesOf(logFile), QStringList{QStringLiteral("kept")});
}
