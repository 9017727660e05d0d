#pragma once

#include <QDate>
#include <QObject>
#include <QThread>
#include <functional>

// Writes operation-log lines to "<dir>/Operate Log/yyyy-MM-dd.log" on a thread of its own, so the GUI
// never waits for the disk. Callers post lines with
//   QMetaObject::invokeMethod(logger, "onWriteLog", Qt::QueuedConnection, Q_ARG(QString, line));
class LogThread final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogThread)

public:
    // baseDir defaults to the program's writable folder; today supplies the date of each line.
    // The object moves itself into its thread, so it has no parent: the process-wide holder owns it.
    explicit LogThread(const QString& baseDir = QString(),
                       std::function<QDate()> today = &QDate::currentDate);
    ~LogThread() override;

    QString logDirectory() const { return m_logDir; }

    // Starts the thread again after aboutToStopThread(), so that lines posted by a later pass of the
    // start-up loop are written rather than queued forever.
    void ensureRunning();

    // The logger of this process, or null before the main window created one.
    static LogThread* instance();
    // Creates the process's logger once; later calls return the same object, running again.
    static LogThread* createInstance();

public slots:
    void onWriteLog(const QString& line);
    // Writes the line to the file of the given day (the date the line itself carries).
    void onWriteLogOn(const QDate& day, const QString& line);
    void aboutToStopThread();

private:
    void stopAfterPendingLines();

    QThread m_thread;
    QString m_logDir;
    std::function<QDate()> m_today;
};
