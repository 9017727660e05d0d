#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // A private runtime folder of the test's own, so that no lock lands in the user's folders.
        static QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(env);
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

// The working directory may be shared: a link planted at "dump.dmp" must not let a crash overwrite
// the file it points to, and the record is for its owner's eyes only.
TEST(CrashRecord, PlantedLinkIsNotFollowedAndTheRecordIsPrivate)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    ASSERT_TRUE(TestSupport::writeFile(victim, "someone else's file\n"));
    const QString record = dir.filePath(QStringLiteral("dump.dmp"));
    ASSERT_TRUE(QFile::link(victim, record));

    const auto crash = [&] {
        QProcess child;
        child.setWorkingDirectory(dir.path());
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_segv=0:detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(helper("crash_helper"), {QStringLiteral("segv")});
        EXPECT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    };
    crash();
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll().toStdString(), "someone else's file\n");
    EXPECT_TRUE(QFileInfo(record).isSymLink());

    // A new record, and an old one that others could read, end up readable by the owner alone.
    for (const bool earlierRecord : {false, true}) {
        QFile::remove(record);
        if (earlierRecord) {
            ASSERT_TRUE(TestSupport::writeFile(record, QByteArray(100000, 'o')));
            ASSERT_TRUE(QFile::setPermissions(record, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        crash();
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(record).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << earlierRecord;
        EXPECT_LT(info.st_size, 100000) << earlierRecord;
    }
}

namespace {

// Runs the instance helper at feature level 1 with the given environment changes.
QString startInstance(const QString& key, const QProcessEnvironment& env, QProcess& process)
{
    process.setProcessEnvironment(env);
    process.start(helper("instance_helper"), {QStringLiteral("1"), key});
    process.waitForReadyRead(10000);
    return QString::fromLatin1(process.readLine()).trimmed();
}

} // namespace

// The lock lives where only its user can write: another user who creates and locks a file under the
// old predictable name in the temporary folder blocks nothing.
TEST(SingleInstance, LockLivesInAFolderOnlyItsUserCanWrite)
{
    const QString key = QStringLiteral("KestrixTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile squatter(QDir::tempPath() + QStringLiteral("/%1-%2.lock").arg(key).arg(::getuid()));
    ASSERT_TRUE(squatter.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(squatter.handle(), LOCK_EX | LOCK_NB), 0);

    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    {
        QProcess first;
        EXPECT_EQ(startInstance(key, env, first), QStringLiteral("started"));
        EXPECT_TRUE(QFile::exists(runtime.filePath(key + QStringLiteral(".lock"))));
        QProcess second;
        EXPECT_EQ(startInstance(key, env, second), QStringLiteral("Tools is running."));
        first.kill();
        first.waitForFinished();
        second.waitForFinished();
    }

    // A runtime folder that others may enter is not used: the per-user fallback is made with mode 0700.
    ASSERT_TRUE(QFile::remove(runtime.filePath(key + QStringLiteral(".lock"))));
    QTemporaryDir home;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                          QFileDevice::WriteOther | QFileDevice::ExeOther));
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    {
        QProcess instance;
        EXPECT_EQ(startInstance(key, env, instance), QStringLiteral("started"));
        EXPECT_FALSE(QFile::exists(runtime.filePath(key + QStringLiteral(".lock"))));
        const QString fallback = home.filePath(QStringLiteral(".cache/kestrix-tools"));
        EXPECT_TRUE(QFile::exists(fallback + QLatin1Char('/') + key + QStringLiteral(".lock")));
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        instance.kill();
        instance.waitForFinished();
    }
    squatter.remove();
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
