/*
 * Writes each posted line to a per-day file from a worker thread that the object moves itself
 * into, and the process keeps one instance in a file-level holder. Each line opens its day's file,
 * appends and closes it again. Stopping first drains the lines already queued, and ensureRunning
 * can restart the same thread afterwards.
 */
#include "base/LogThread.h"

#include "base/AppPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <memory>

namespace {
std::unique_ptr<LogThread> g_instance;
}

LogThread::LogThread(const QString& baseDir, std::function<QDate()> today) : m_today(std::move(today))
{
    m_logDir = (baseDir.isEmpty() ? AppPaths::writableDir() : baseDir) + QStringLiteral("/Operate Log");
    QDir().mkpath(m_logDir);
    moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
}

LogThread::~LogThread()
{
    stopAfterPendingLines();
}

void LogThread::stopAfterPendingLines()
{
    // Lines posted before the stop are written first: quitting the event loop alone would drop them.
    if (m_thread.isRunning() && QThread::currentThread() != &m_thread)
        QMetaObject::invokeMethod(
            this, [] {}, Qt::BlockingQueuedConnection);
    // The empty blocking call returns only once the thread's loop has reached it, after every line
    // queued before it; calling it from the thread itself would deadlock, hence the check.
    m_thread.quit();
    m_thread.wait();
}

void LogThread::ensureRunning()
{
    if (!m_thread.isRunning())
        m_thread.start(QThread::InheritPriority);
}

LogThread* LogThread::instance()
{
    return g_instance.get();
}

LogThread* LogThread::createInstance()
{
    // The holder destroys the object at process exit, and the destructor drains and stops the
    // thread.
    if (!g_instance)
        g_instance = std::make_unique<LogThread>();
    g_instance->ensureRunning();
    return g_instance.get();
}

void LogThread::onWriteLog(const QString& line)
{
    // The date is taken on the worker thread when the line is written, not when it was posted.
    onWriteLogOn(m_today(), line);
}

void LogThread::onWriteLogOn(const QDate& day, const QString& line)
{
    const QString path =
        QStringLiteral("%1/%2.log").arg(m_logDir, day.toString(QStringLiteral("yyyy-MM-dd")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCritical() << QStringLiteral("LogThread: 打开文件失败(%1)").arg(file.errorString());
        return;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << line << Qt::endl;
}

void LogThread::aboutToStopThread()
{
    qInfo() << "LogThread: begin stop thread.";
    stopAfterPendingLines();
    qInfo() << "LogThread: end stop thread.";
}
