#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

// A Secret Service of the test's own: gnome-keyring in a private D-Bus session, with its keyrings in a
// temporary home, unlocked with a throw-away password so that storing needs no prompt. The environment
// of the test process points at it; libsecret connects on first use, so start it before any store.
class PrivateSecretService
{
public:
    PrivateSecretService()
    {
        const QString home = m_dir.path();
        const QString runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                   QStringLiteral("--print-pid=1")});
        if (!bus.waitForFinished(10000) || bus.exitCode() != 0) {
            m_error = QStringLiteral("dbus-daemon did not start: ") +
                      QString::fromLocal8Bit(bus.readAllStandardError());
            return;
        }
        const QList<QByteArray> lines = bus.readAllStandardOutput().split('\n');
        if (lines.size() < 2) {
            m_error = QStringLiteral("dbus-daemon printed no address");
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed());
        m_busPid = lines[1].trimmed().toLongLong();

        // Without --foreground the daemon forks and this call returns once it serves the bus.
        QProcess keyring;
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        keyring.write("test-unlock-pw");
        keyring.closeWriteChannel();
        if (!keyring.waitForFinished(20000) || keyring.exitCode() != 0)
            m_error = QStringLiteral("gnome-keyring-daemon did not start: ") +
                      QString::fromLocal8Bit(keyring.readAllStandardError());
    }

    ~PrivateSecretService()
    {
        // The keyring daemon leaves with its bus.
        if (m_busPid > 0)
            ::kill(pid_t(m_busPid), SIGTERM);
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    qint64 m_busPid = 0;
    QString m_error;
};
