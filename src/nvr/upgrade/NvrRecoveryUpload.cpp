/*
 * Uploads a recorder firmware image through the recovery protocol over plain TCP, using
 * non-blocking sockets and poll() in short slices so that a cancel is noticed within a slice.
 * run() checks the image file and the login first. It then tries the computer's adapter MACs in
 * order: for each, it connects, sends a hello naming that MAC and reads the answer. The first
 * adapter that is accepted receives the size head, any parameter block and the image in pieces,
 * followed by a half-close and a wait for the recorder's verdict. run() returns 0 on success and a
 * failure code otherwise, appending one line to log for each step or problem.
 */
#include "nvr/upgrade/NvrRecoveryUpload.h"

#include "base/Language.h"
#include "nvr/raw/NvrRawCodec.h"
#include "nvr/raw/NvrRecoveryCodec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPieceBytes = 256 * 1024;
// Waits are cut into slices so that a cancel is seen soon.
constexpr int kSliceMs = 200;

// The outcome of a wait, send, receive or connect; the caller stops on anything but Ok.
enum class Io
{
    Ok,
    TimedOut,
    Failed,
    Cancelled
};

// Owns a descriptor and closes it when it goes out of scope; copying is deleted so one descriptor
// is never closed twice.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A null cancel flag means the work can never be cancelled.
bool cancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load();
}

// Waits until fd is ready for events; limitMs counts from the call.
Io waitReady(int fd, short events, int limitMs, const std::atomic_bool* cancel)
{
    // Each poll lasts at most one slice, and both cancel and the time left are checked again
    // between polls. For example, a 1000 ms limit on a quiet socket takes about five polls. EINTR
    // is retried. Hang-up and error flags count as ready so that the following send or recv
    // reports the problem itself.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (cancelled(cancel))
            return Io::Cancelled;
        const qint64 left = limitMs - waited.elapsed();
        if (left <= 0)
            return Io::TimedOut;
        pollfd ready{fd, events, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(qMin<qint64>(left, kSliceMs)));
        if (polled < 0 && errno != EINTR)
            return Io::Failed;
        if (polled > 0)
            return (ready.revents & (events | POLLHUP | POLLERR)) ? Io::Ok : Io::Failed;
    }
}

// Sends every byte. inactivityMs applies to each wait afresh, so it limits how long one stall may
// last, not the whole transfer.
Io sendAll(int fd, const char* data, qint64 size, int inactivityMs, const std::atomic_bool* cancel)
{
    qint64 sent = 0;
    while (sent < size) {
        const Io ready = waitReady(fd, POLLOUT, inactivityMs, cancel);
        if (ready != Io::Ok)
            return ready;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, data + sent, static_cast<std::size_t>(size - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return Io::Failed;
        }
        sent += n;
    }
    return Io::Ok;
}

// Reads exactly size bytes, or until the peer closes (then out is shorter).
Io receive(int fd, QByteArray& out, int size, int limitMs, const std::atomic_bool* cancel)
{
    QElapsedTimer waited;
    waited.start();
    char buffer[64];
    while (out.size() < size) {
        const int left = limitMs - static_cast<int>(waited.elapsed());
        const Io ready = waitReady(fd, POLLIN, qMax(left, 0), cancel);
        if (ready != Io::Ok)
            return ready;
        const ssize_t n =
            ::recv(fd, buffer, static_cast<std::size_t>(qMin<int>(size - out.size(), sizeof buffer)), 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return Io::Failed;
        }
        if (n == 0)
            return Io::Ok;
        out.append(buffer, static_cast<int>(n));
    }
    return Io::Ok;
}

// Connects without blocking and returns the descriptor, which the caller owns, or -1 with io
// saying why. Only dotted IPv4 addresses parse. When the connect is still in progress, the socket
// is waited on until it is writable and SO_ERROR then tells whether it succeeded.
int connectTo(const QString& address, quint16 port, int limitMs, const std::atomic_bool* cancel, Io& io)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &peer.sin_addr) != 1) {
        io = Io::Failed;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        io = Io::Failed;
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        io = Io::Ok;
        return fd;
    }
    if (errno != EINPROGRESS) {
        ::close(fd);
        io = Io::Failed;
        return -1;
    }
    io = waitReady(fd, POLLOUT, limitMs, cancel);
    int error = 0;
    socklen_t length = sizeof error;
    if (io == Io::Ok && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0))
        io = Io::Failed;
    if (io != Io::Ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Failed is described from errno as it stands when this is called.
QString ioText(Io io)
{
    switch (io) {
    case Io::TimedOut:
        return langText(991022, QStringLiteral("timed out"));
    case Io::Cancelled:
        return langText(991023, QStringLiteral("cancelled"));
    case Io::Failed:
        return QString::fromLocal8Bit(std::strerror(errno));
    case Io::Ok:
        break;
    }
    return QString();
}

// Formats as lower-case hex pairs separated by colons, for example "aa:bb:cc:00:11:22".
QString macText(const std::array<quint8, 6>& mac)
{
    return QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

} // namespace

int NvrRecoveryUpload::run(const UpgradeParam& param, const NvrLogin& login,
                           const NvrRecoveryContext& context, const NvrUploadProgress& progress,
                           const std::atomic_bool* cancel, QStringList& log)
{
    // File problems return kFileFailed and every other failure returns kFailed; 0 means the
    // recorder confirmed the image.
    constexpr int kFileFailed = 31;
    constexpr int kFailed = 34;
    // The file is opened and measured before the recorder is bothered: nothing goes out for an image
    // that cannot go whole.
    const QByteArray path = QFile::encodeName(param.filePath);
    const Fd file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        log << QStringLiteral("open %1 error").arg(param.filePath);
        return kFileFailed;
    }
    struct stat status
    {
    };
    // Only a regular file is accepted, and its size is taken from fstat() on the same descriptor
    // that is read later.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        log << QStringLiteral("stat error");
        return kFileFailed;
    }
    const qint64 size = status.st_size;
    // The size head below carries the size as a 32-bit value, and the log text says the upload
    // cannot send 4 GiB or more.
    if (size > NvrRecovery::kMaxImageBytes) {
        log << langText(991021, QStringLiteral("%1 is 4 GiB or larger: the recovery upload cannot send it."))
                   .arg(param.filePath);
        return kFileFailed;
    }
    NvrRecovery::Hello hello;
    // The user and the authentication field are built once; only the MAC changes for each adapter
    // tried.
    hello.user = login.user.toUtf8();
    hello.authentication = NvrRaw::authenticationField(login.password.toUtf8(), context.deviceText);
    if (hello.user.size() > NvrRecovery::kUserSize) {
        log << langText(991024, QStringLiteral("The user name is longer than 32 bytes."));
        return kFailed;
    }
    if (context.adapterMacs.isEmpty()) {
        log << langText(991025, QStringLiteral("No local adapter to name in the recovery upload."));
        return kFailed;
    }

    // An adapter whose connect, hello or answer fails, or which the recorder refuses, moves the
    // loop on to the next one, while a cancel stops it at once. Once an adapter is accepted,
    // whatever happens next ends the call, and no further adapter is tried.
    for (const std::array<quint8, 6>& mac : context.adapterMacs) {
        const QString through = macText(mac);
        Io io = Io::Ok;
        const Fd socket(connectTo(param.address, context.port, context.timeouts.connectMs, cancel, io));
        if (socket.get() < 0) {
            log << langText(991026, QStringLiteral("connect %1:%2 (adapter %3): %4"))
                       .arg(param.address)
                       .arg(context.port)
                       .arg(through, ioText(io));
            if (io == Io::Cancelled)
                return kFailed;
            continue;
        }
        hello.mac = mac;
        QByteArray helloBytes;
        NvrRecovery::buildHello(hello, helloBytes);
        io = sendAll(socket.get(), helloBytes.constData(), helloBytes.size(), context.timeouts.inactivityMs,
                     cancel);
        QByteArray answerBytes;
        if (io == Io::Ok)
            io = receive(socket.get(), answerBytes, NvrRecovery::kAnswerSize, context.timeouts.answerMs,
                         cancel);
        qint32 answer = -1;
        // An Ok read that does not parse means the recorder closed before the answer was complete,
        // which is logged as "connection closed".
        if (io != Io::Ok || !NvrRecovery::parseAnswer(answerBytes, answer)) {
            log << langText(991027, QStringLiteral("no answer to the hello through adapter %1: %2"))
                       .arg(through, io == Io::Ok ? langText(991028, QStringLiteral("connection closed"))
                                                  : ioText(io));
            if (io == Io::Cancelled)
                return kFailed;
            continue;
        }
        if (answer != NvrRecovery::Accepted) {
            log << langText(991029, QStringLiteral("the recorder refused adapter %1 with %2"))
                       .arg(through)
                       .arg(answer);
            continue;
        }

        // The parameter block follows the size only when at least one of the three options is set.
        QByteArray head = NvrRecovery::buildSize(static_cast<quint32>(size));
        if (param.restoreAfterUpgrade || param.keepIp || param.keepUser) {
            NvrRecovery::Parameters parameters;
            parameters.restoreAfterUpgrade = param.restoreAfterUpgrade;
            parameters.keepIp = param.keepIp;
            parameters.keepUser = param.keepUser;
            parameters.fileName = QFileInfo(param.filePath).fileName();
            head += NvrRecovery::buildParameterBlock(parameters);
        }
        io = sendAll(socket.get(), head.constData(), head.size(), context.timeouts.inactivityMs, cancel);
        // pread() reads at an explicit offset, so the file position never matters. Progress is
        // reported at 0 and then after each piece; for example, a 614400-byte image goes as
        // 262144, 262144 and 90112 bytes, reporting 262144, 524288 and 614400.
        std::vector<char> piece(kPieceBytes);
        qint64 sent = 0;
        if (progress)
            progress(0, size);
        while (io == Io::Ok && sent < size) {
            const ssize_t n = ::pread(file.get(), piece.data(), piece.size(), static_cast<off_t>(sent));
            // A read that fails, or that ends early because the file shrank, stops the upload as a
            // file problem.
            if (n <= 0) {
                log << QStringLiteral("read %1 error").arg(param.filePath);
                return kFileFailed;
            }
            io = sendAll(socket.get(), piece.data(), n, context.timeouts.inactivityMs, cancel);
            if (io != Io::Ok)
                break;
            sent += n;
            if (progress)
                progress(sent, size);
        }
        if (io != Io::Ok) {
            log << QStringLiteral("send error: %1 (%2 of %3 bytes)").arg(ioText(io)).arg(sent).arg(size);
            return kFailed;
        }
        // The recorder closes once it has the image; a 4-byte answer it may send first must be 0.
        ::shutdown(socket.get(), SHUT_WR);
        QByteArray closing;
        // A close without any bytes counts as confirmation, because parseAnswer() then fails and
        // the check below passes; only an answer that parses to something other than 0, or a
        // failed wait, is a failure.
        io = receive(socket.get(), closing, NvrRecovery::kAnswerSize, context.timeouts.inactivityMs, cancel);
        qint32 verdict = 0;
        if (io != Io::Ok || (NvrRecovery::parseAnswer(closing, verdict) && verdict != 0)) {
            log << langText(991030, QStringLiteral("the recorder did not confirm the image: %1"))
                       .arg(io != Io::Ok ? ioText(io) : QString::number(verdict));
            return kFailed;
        }
        log << langText(991031, QStringLiteral("recovery upload of %1 bytes through adapter %2 done"))
                   .arg(size)
                   .arg(through);
        return 0;
    }
    // Reached only when every adapter failed to connect, to answer or to be accepted.
    return kFailed;
}
