/*
 * Opens capture adapters through a separate helper process instead of in this process.
 * HelperProcess starts the helper on a Unix socket pair and reads length-framed messages from it
 * with time-outs. HelperCaptureOpener starts one helper per adapter, waits for its Hello and asks
 * it to open that single name. HelperCaptureHandle then shares that one socket between the capture
 * loop's next() and the Filter and Send requests of other threads. Whichever thread is waiting
 * reads one message and files it as a queued frame, as the pending answer or as the helper's end.
 */
#include "discovery/capture/HelperCapture.h"

#include "discovery/capture/CaptureHelperProtocol.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <deque>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace CaptureHelperProtocol;

namespace {

// These bound the wait for Hello and Opened, for each Filter or Send answer, and for the helper's
// exit before it is killed.
constexpr int kStartTimeoutMs = 3000;
constexpr int kReplyTimeoutMs = 2000;
constexpr int kExitWaitMs = 2000;
// Frames read while nobody asks for them (a send waiting for its answer) wait here; beyond this many
// they are dropped, as the kernel drops them when a capture is not read.
constexpr std::size_t kMaxQueuedFrames = 4096;

// A started helper and this side's end of the socket pair it reads and writes.
class HelperProcess
{
public:
    enum class Read
    {
        Message,
        Timeout,
        Error
    };

    static std::unique_ptr<HelperProcess> start(const QString& path, QString* error)
    {
        int ends[2] = {-1, -1};
        // Close-on-exec keeps both ends out of other spawned programs. The helper receives ends[1]
        // through dup2, and its copies do not carry the flag.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            *error = QString::fromLocal8Bit(strerror(errno));
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The helper reads and writes its one socket as both stdin and stdout.
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        // The helper starts with no blocked signals and default handlers, whatever this process set up.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        QByteArray program = path.toLocal8Bit();
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        // posix_spawn returns its error number instead of setting errno, which is why strerror
        // takes status.
        const int status = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (status != 0) {
            ::close(ends[0]);
            *error = QString::fromLocal8Bit(strerror(status));
            return nullptr;
        }
        return std::unique_ptr<HelperProcess>(new HelperProcess(pid, ends[0]));
    }

    ~HelperProcess()
    {
        // Closing our end is the helper's signal to end; it gets a moment, then it is ended.
        ::close(m_socket);
        QElapsedTimer waited;
        waited.start();
        // Checks for the exit every 5 ms for up to kExitWaitMs (2000 ms), then kills the helper
        // and waits for it, so no zombie is left.
        while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (waited.elapsed() > kExitWaitMs) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            QThread::msleep(5);
        }
    }

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool write(const QByteArray& message)
    {
        const char* data = message.constData();
        std::size_t left = static_cast<std::size_t>(message.size());
        while (left > 0) {
            // MSG_NOSIGNAL turns a vanished helper into an error return instead of SIGPIPE; a
            // partial send continues with the bytes not yet sent.
            const ssize_t sent = ::send(m_socket, data, left, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            left -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    Read read(Message& message, int timeoutMs)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // Whole messages already buffered are returned without polling; the socket is waited on
        // only when none is left.
        while (!m_reader.next(message)) {
            if (m_reader.broken())
                return Read::Error;
            // The time left is recomputed on each pass, so interrupted polls and partial messages
            // all share the one timeoutMs.
            const int left = timeoutMs - static_cast<int>(elapsed.elapsed());
            pollfd ready{m_socket, POLLIN, 0};
            const int polled = ::poll(&ready, 1, left > 0 ? left : 0);
            if (polled < 0 && errno == EINTR)
                continue;
            // A poll result of 0 is the time-out; a recv result of 0 means the helper closed its
            // end.
            if (polled == 0)
                return Read::Timeout;
            char buffer[65536];
            const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return Read::Error;
            m_reader.append(buffer, static_cast<std::size_t>(got));
        }
        return Read::Message;
    }

    // The next message of this type (others are skipped), or false.
    bool expect(quint8 type, Message& message, int timeoutMs)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // Messages of other types are skipped, for example a Frame that arrives before the awaited
        // answer.
        while (elapsed.elapsed() < timeoutMs) {
            if (read(message, timeoutMs - static_cast<int>(elapsed.elapsed())) != Read::Message)
                return false;
            if (message.type == type)
                return true;
        }
        return false;
    }

private:
    HelperProcess(pid_t pid, int socket) : m_pid(pid), m_socket(socket) {}

    pid_t m_pid;
    int m_socket;
    Reader m_reader;
};

// One adapter opened by its own helper. The capture loop reads through next() while other threads send:
// whoever waits reads the helper's messages and files them, frames for next() and answers for send().
class HelperCaptureHandle final : public CaptureHandle
{
public:
    explicit HelperCaptureHandle(std::unique_ptr<HelperProcess> process) : m_process(std::move(process)) {}
    ~HelperCaptureHandle() override { close(); }
    HelperCaptureHandle(const HelperCaptureHandle&) = delete;
    HelperCaptureHandle& operator=(const HelperCaptureHandle&) = delete;

    int setFilter(const QString& filter) override
    {
        if (request(Filter, filter.toUtf8(), Filtered) == 0)
            return 0;
        qDebug().noquote() << "Error setting the filter\n" << errorText();
        return -1;
    }

    Next next(const char** data, std::size_t* size) override
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // A queued frame is taken first. Otherwise pump() waits for the rest of kReadTimeoutMs, so
        // next() returns Timeout when no frame arrives within that interval.
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(m_stateMutex);
                if (!m_frames.empty()) {
                    // The frame moves into m_current, so the pointer given to the caller stays
                    // valid until the next call.
                    m_current = std::move(m_frames.front());
                    m_frames.pop_front();
                    *data = m_current.constData();
                    *size = static_cast<std::size_t>(m_current.size());
                    return Next::Frame;
                }
                // Frames queued before the end are still delivered; Error comes only once the
                // queue is empty.
                if (m_ended)
                    return Next::Error;
            }
            const int left = kReadTimeoutMs - static_cast<int>(elapsed.elapsed());
            if (left <= 0)
                return Next::Timeout;
            pump(left);
        }
    }

    int send(const char* data, std::size_t size) override
    {
        return request(Send, QByteArray(data, static_cast<int>(size)), Sent);
    }

    QString errorText() const override
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_error;
    }

    void close() override
    {
        // Takes the locks in the same order as request() and pump(), so any request or read in
        // progress finishes before the process is destroyed.
        const std::lock_guard<std::mutex> requestLock(m_requestMutex);
        const std::lock_guard<std::timed_mutex> pumpLock(m_pumpMutex);
        m_process.reset();
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        m_ended = true;
    }

private:
    // One request at a time, so that each answer belongs to the request that waits for it.
    int request(quint8 type, const QByteArray& body, quint8 answer)
    {
        const std::lock_guard<std::mutex> requestLock(m_requestMutex);
        {
            const std::lock_guard<std::mutex> lock(m_stateMutex);
            if (m_ended || !m_process)
                return -1;
        }
        // Channel 0, because each helper opened exactly one adapter.
        if (!m_process->write(encode(type, 0, 0, body))) {
            end(QStringLiteral("the capture helper has ended"));
            return -1;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < kReplyTimeoutMs) {
            {
                const std::lock_guard<std::mutex> lock(m_stateMutex);
                // An answer is matched only by its type, and the slot is cleared so a later
                // request cannot take it again.
                if (m_answer.type == answer) {
                    m_answer.type = 0;
                    if (m_answer.status != 0)
                        m_error = QString::fromUtf8(m_answer.body);
                    return m_answer.status == 0 ? 0 : -1;
                }
                if (m_ended)
                    return -1;
            }
            // Each round reads for up to kReadTimeoutMs, and the loop stops after kReplyTimeoutMs
            // in all.
            pump(kReadTimeoutMs);
        }
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        m_error = QStringLiteral("the capture helper did not answer");
        return -1;
    }

    // Reads one message within timeoutMs and files it; a message that another thread filed meanwhile
    // counts as this one's, so that its waiter looks at once.
    void pump(int timeoutMs)
    {
        // The count is taken before waiting for the pump lock. If another thread filed a message
        // meanwhile, this call returns without reading, so the caller checks the state again
        // instead of blocking.
        const quint64 filedBefore = filedCount();
        std::unique_lock<std::timed_mutex> pumpLock(m_pumpMutex, std::defer_lock);
        // When another thread holds the pump for the whole time-out, nothing is read.
        if (!pumpLock.try_lock_for(std::chrono::milliseconds(timeoutMs)))
            return;
        if (!m_process || filedCount() != filedBefore)
            return;
        Message message;
        const HelperProcess::Read read = m_process->read(message, timeoutMs);
        if (read == HelperProcess::Read::Error) {
            end(QStringLiteral("the capture helper has ended"));
            return;
        }
        if (read == HelperProcess::Read::Timeout)
            return;
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        ++m_filed;
        if (message.type == Frame) {
            // Beyond 4096 waiting frames, newer ones are dropped.
            if (m_frames.size() < kMaxQueuedFrames)
                m_frames.push_back(std::move(message.body));
        } else if (message.type == Ended) {
            m_ended = true;
            m_error = QString::fromUtf8(message.body);
        } else {
            // Any other type (Filtered, Sent, Refused, Opened) takes over the single answer slot.
            m_answer = std::move(message);
        }
    }

    quint64 filedCount() const
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_filed;
    }

    void end(const QString& reason)
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        // Counting the end as filed makes waiters in pump() return and see m_ended.
        ++m_filed;
        m_ended = true;
        m_error = reason;
    }

    std::unique_ptr<HelperProcess> m_process;
    std::mutex m_requestMutex;
    std::timed_mutex m_pumpMutex;
    mutable std::mutex m_stateMutex;
    std::deque<QByteArray> m_frames;
    Message m_answer;
    quint64 m_filed = 0;
    bool m_ended = false;
    QString m_error;
    QByteArray m_current;
};

std::unique_ptr<HelperProcess> startCapableHelper(const QString& path, QString* error)
{
    std::unique_ptr<HelperProcess> process = HelperProcess::start(path, error);
    if (!process)
        return nullptr;
    Message hello;
    // Any other messages are skipped until Hello arrives or kStartTimeoutMs passes.
    if (!process->expect(Hello, hello, kStartTimeoutMs)) {
        *error = QStringLiteral("the capture helper did not start");
        return nullptr;
    }
    // Only status 1 means capture is allowed. Returning null destroys the process, which closes
    // the socket and reaps the helper.
    if (hello.status != 1) {
        *error = QStringLiteral("the capture helper has no capture rights");
        return nullptr;
    }
    return process;
}

} // namespace

HelperCaptureOpener::HelperCaptureOpener(QString helperPath) : m_helperPath(std::move(helperPath)) {}

std::unique_ptr<CaptureHandle> HelperCaptureOpener::open(const QString& deviceName, QString* errorText)
{
    QString error;
    std::unique_ptr<HelperProcess> process = startCapableHelper(m_helperPath, &error);
    Message opened;
    if (process) {
        // The Open body is this one device name, so it becomes channel 0 in the helper.
        if (!process->write(encode(Open, 0, 0, deviceName.toUtf8())) ||
            !process->expect(Opened, opened, kStartTimeoutMs))
            error = QStringLiteral("the capture helper did not answer");
        else if (opened.status != 0)
            error = QString::fromUtf8(opened.body);
        else
            return std::make_unique<HelperCaptureHandle>(std::move(process));
    }
    // Every failure path, including a helper that never started, logs the device name and passes
    // the error back when errorText is given.
    qDebug().noquote() << deviceName << "Init Pcap Fail.nUnable to Open Adapter." << error;
    if (errorText != nullptr)
        *errorText = error;
    return nullptr;
}

bool HelperCaptureOpener::helperCanCapture(const QString& helperPath, QString* reason)
{
    // The helper is started only for the check and is ended again at once when the process object
    // is destroyed.
    return startCapableHelper(helperPath, reason) != nullptr;
}
