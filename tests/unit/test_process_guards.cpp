#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QString helper(const char* name)
{
    return TestSupport::binDir() + QLatin1Char('/') + QLatin1String(name);
}

// Starts an instance helper and waits for its first line: "started" or the refusal.
struct Instance
{
    QProcess process;
    QString firstLine;

    Instance(int level, const QString& key)
    {
        process.start(helper("instance_helper"), {QString::number(level), key});
        process.waitForReadyRead(10000);
        firstLine = QString::fromLatin1(process.readLine()).trimmed();
    }
    ~Instance()
    {
        process.kill();
        process.waitForFinished();
    }
};

} // namespace

TEST(CrashRecord, FatalSignalLeavesDumpInWorkingDirectory)
{
    for (const char* mode : {"segv", "abort"}) {
        QTemporaryDir dir;
        QProcess child;
        child.setWorkingDirectory(dir.path());
        // The sanitizer's own SEGV report would pre-empt the program's handler.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("handle_segv=0:handle_abort=0:detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(helper("crash_helper"), {QString::fromLatin1(mode)});
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << mode;

        QFile dump(dir.filePath(QStringLiteral("dump.dmp")));
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly)) << mode;
        const QByteArray record = dump.readAll();
        EXPECT_TRUE(record.contains(QByteArray("signal: ") +
                                    QByteArray::number(QByteArray(mode) == "segv" ? SIGSEGV : SIGABRT)))
            << record.constData();
        EXPECT_TRUE(record.contains("backtrace:"));
    }
}

TEST(CrashRecord, UncreatableRecordStillEndsTheProcess)
{
    QTemporaryDir dir;
    // A folder in the record's place cannot be opened for writing, not even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dump.dmp")));
    QProcess child;
    child.setWorkingDirectory(dir.path());
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_segv=0:detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.start(helper("crash_helper"), {QStringLiteral("segv")});
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("dump.dmp"))).isDir());
}

TEST(SingleInstance, LevelDecidesAndAKilledHolderNeverBlocks)
{
    const QString key = QStringLiteral("KestrixTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        Instance first(0, key);
        Instance second(0, key);
        EXPECT_EQ(first.firstLine, QStringLiteral("started"));
        EXPECT_EQ(second.firstLine, QStringLiteral("started"));
    }
    auto holder = std::make_unique<Instance>(1, key);
    ASSERT_EQ(holder->firstLine, QStringLiteral("started"));
    {
        Instance refused(1, key);
        EXPECT_EQ(refused.firstLine, QStringLiteral("Tools is running."));
        ASSERT_TRUE(refused.process.waitForFinished(10000));
        EXPECT_EQ(refused.process.exitCode(), 255); // -1 as an exit status
    }
    ::kill(static_cast<pid_t>(holder->process.processId()), SIGKILL);
    holder->process.waitForFinished();
    Instance next(1, key);
    EXPECT_EQ(next.firstLine, QStringLiteral("started"));
}
