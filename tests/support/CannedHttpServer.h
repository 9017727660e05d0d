/*
 * Serves canned HTTP replies on a loopback port picked by the kernel, recording each request byte
 * for byte. The constructor binds and listens, then starts a thread that accepts connections, and
 * each connection runs on its own thread. A connection splits requests at the blank line after the
 * headers and reads Content-Length more bytes for the body. Replies are taken in order under one
 * mutex and shared by all connections. Every wait polls in 20 ms steps, so the destructor's stop
 * flag ends all threads, and they are joined before the listener closes.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A web server on 127.0.0.1 for client tests: it keeps every request exactly as it arrived and answers
// each with the next canned reply; an empty reply means "say nothing and keep the connection open".
class CannedHttpServer
{
public:
    // The zeroed address has port 0, so the kernel picks a free port, which getsockname() reads
    // back. A failed bind or listen throws before any thread starts.
    explicit CannedHttpServer(QList<QByteArray> replies) : m_replies(std::move(replies))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 16) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    // Joining first means every connection thread has ended before the listening socket is closed.
    ~CannedHttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }
    QByteArray origin() const { return "http://127.0.0.1:" + QByteArray::number(m_port); }

    QList<QByteArray> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    static QByteArray reply(int status, const QByteArray& body, const QByteArray& extraHeaders = {})
    {
        // The reason phrase is always "X", and each extra header must end in "\r\n". For example,
        // reply(200, "ok") gives "HTTP/1.1 200 X\r\nContent-Length: 2\r\n\r\nok".
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" +
               body;
    }

private:
    // Returns true once fd is readable and false only after stop is set.
    bool waitReadable(int fd)
    {
        while (!m_stop) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void serve(int fd)
    {
        QByteArray buffer;
        char chunk[65536];
        while (waitReadable(fd)) {
            const ssize_t got = ::read(fd, chunk, sizeof(chunk));
            if (got <= 0)
                return;
            buffer.append(chunk, int(got));
            for (;;) {
                const int end = buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                // Lower-casing lets header names match whatever case the client used. For example,
                // "Content-Length: 12\r\n" gives 12, and no such header gives 0.
                const QByteArray head = buffer.left(end + 4).toLower();
                const int at = head.indexOf("content-length:");
                const qint64 length =
                    at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                const bool expectContinue = head.contains("expect: 100-continue");
                QByteArray answer;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    answer = m_next < m_replies.size() ? m_replies[m_next++] : QByteArray();
                }
                // An empty or exhausted reply records whatever has arrived, then only drains the
                // connection until the peer closes or the server stops.
                if (answer.isEmpty()) {
                    record(buffer);
                    while (waitReadable(fd) && ::read(fd, chunk, sizeof(chunk)) > 0) {
                    }
                    return;
                }
                // A refusal before the body: the client must not send it.
                if (expectContinue && !answer.startsWith("HTTP/1.1 100")) {
                    // A 401 is sent at once and only the headers are recorded. Any other reply
                    // first gets "100 Continue" so that the body follows.
                    if (!answer.contains(" 401 ")) {
                        const char go[] = "HTTP/1.1 100 Continue\r\n\r\n";
                        [[maybe_unused]] const ssize_t sent = ::write(fd, go, sizeof(go) - 1);
                    } else {
                        record(buffer.left(end + 4));
                        [[maybe_unused]] const ssize_t sent =
                            ::write(fd, answer.constData(), size_t(answer.size()));
                        return;
                    }
                }
                // Reads until the whole body is present. Bytes past it stay in buffer as the start
                // of the next request.
                while (buffer.size() < end + 4 + length && waitReadable(fd)) {
                    const ssize_t more = ::read(fd, chunk, sizeof(chunk));
                    if (more <= 0)
                        return;
                    buffer.append(chunk, int(more));
                }
                record(buffer.left(int(end + 4 + length)));
                buffer.remove(0, int(end + 4 + length));
                [[maybe_unused]] const ssize_t sent = ::write(fd, answer.constData(), size_t(answer.size()));
            }
        }
    }

    void record(const QByteArray& request)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(request);
    }

    void run()
    {
        std::vector<std::thread> connections;
        while (!m_stop) {
            if (!waitReadable(m_listener))
                break;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd >= 0)
                connections.emplace_back([this, fd] {
                    serve(fd);
                    ::close(fd);
                });
        }
        for (std::thread& connection : connections)
            connection.join();
    }

    QList<QByteArray> m_replies;
    int m_listener = -1;
    int m_port = 0;
    std::atomic_bool m_stop{false};
    mutable std::mutex m_mutex;
    int m_next = 0;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
