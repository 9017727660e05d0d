/*
 * Receives recovery uploads sent to recorders over TCP. The server hands each connection to
 * recorderAt, and only a recorder's address gets a Connection. Each Connection runs Hello, Head,
 * Image and then Done, or Ignoring: it checks the login in the hello, parses the size and
 * parameters, and hashes the image with SHA-256 without storing it. finish adds an entry to the
 * owner's per-device list and lowers the owner's count of open uploads; m_peak keeps the highest
 * count reached. records() reports these lists keyed by lower-case MAC.
 */
#include "NvrRecoveryListener.h"

#include "nvr/raw/NvrRawCodec.h"
#include "nvr/raw/NvrRecoveryCodec.h"

#include <QTcpSocket>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace {

// The largest head possible, so no more than this is buffered before the image starts.
constexpr int kMaxHeadBytes =
    NvrRecovery::kHelloSize + NvrRecovery::kSizeFieldSize + NvrRecovery::kParameterBlockSize;
// 1 MiB limits how much Qt buffers per socket while the image is hashed.
constexpr qint64 kSocketBuffer = 1 << 20;

struct DigestFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Gives the MAC as lower-case hex pairs separated by colons.
QString macText(const std::array<quint8, 6>& mac)
{
    return QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

} // namespace

// One client: the head (hello, size, parameters) is gathered in a small buffer, the image is hashed
// piece by piece and dropped.
class NvrRecoveryListener::Connection : public QObject
{
public:
    // Three knobs come from the device's http object: recoverySilent, recoveryStallAfterBytes (-1,
    // no stall, when absent) and recoveryAnswer (Accepted when absent).
    Connection(QTcpSocket* socket, int device, NvrRecoveryListener& owner)
        : QObject(&owner), m_socket(socket), m_device(device), m_owner(owner), m_digest(EVP_MD_CTX_new())
    {
        m_socket->setParent(this);
        m_socket->setReadBufferSize(kSocketBuffer);
        const QJsonObject knobs = owner.m_fleet.devices[device].http;
        m_silent = knobs.value(QLatin1String("recoverySilent")).toBool();
        m_stallAfter = qint64(knobs.value(QLatin1String("recoveryStallAfterBytes")).toDouble(-1));
        m_answer = knobs.value(QLatin1String("recoveryAnswer")).toInt(NvrRecovery::Accepted);
        EVP_DigestInit_ex(m_digest.get(), EVP_sha256(), nullptr);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        // On disconnect, finish(false) records an incomplete upload, but only if a head was
        // parsed.
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            finish(false);
            deleteLater();
        });
    }

private:
    enum class State
    {
        Hello,
        Head,
        Image,
        Done,
        Ignoring
    };

    void onReadyRead()
    {
        if (m_silent || m_state == State::Ignoring || m_state == State::Done) {
            m_socket->readAll();
            return;
        }
        if (m_state == State::Hello || m_state == State::Head) {
            // Only as many bytes as fit under kMaxHeadBytes are read, so the rest of the image
            // stays in the socket for takeImage.
            m_head += m_socket->read(kMaxHeadBytes - m_head.size());
            if (!readHead())
                return;
        }
        while (m_state == State::Image && m_socket->bytesAvailable() > 0)
            takeImage();
    }

    bool readHead()
    {
        const SimDevice& device = m_owner.m_fleet.devices[m_device];
        if (m_state == State::Hello) {
            // Any status but Done waits for more bytes.
            if (NvrRecovery::parseHello(m_head, m_hello) != NvrRecovery::ParseStatus::Done)
                return false;
            const bool loginOk =
                m_hello.user == device.user.toUtf8() &&
                m_hello.authentication ==
                    NvrRaw::authenticationField(device.password.toUtf8(), m_owner.m_deviceText);
            // A failed login always answers WrongCredentials, whatever the recoveryAnswer knob
            // says.
            const qint32 answer = loginOk ? m_answer : qint32(NvrRecovery::WrongCredentials);
            m_socket->write(NvrRecovery::buildAnswer(answer));
            // Each refusal, whether a bad login or a knob answer other than Accepted, is recorded
            // with its answer code, and the connection is closed.
            if (answer != NvrRecovery::Accepted) {
                m_owner.record(m_device, {{QStringLiteral("adapterMac"), macText(m_hello.mac)},
                                          {QStringLiteral("user"), QString::fromUtf8(m_hello.user)},
                                          {QStringLiteral("answer"), answer}});
                m_state = State::Ignoring;
                m_socket->disconnectFromHost();
                return false;
            }
            m_state = State::Head;
        }
        NvrRecovery::Head head;
        const NvrRecovery::ParseStatus status = NvrRecovery::parseHead(m_head, head);
        // An incomplete head waits for more bytes only while the buffer is under the cap; at the
        // cap it is treated as bad and the connection is aborted.
        if (status == NvrRecovery::ParseStatus::NeedMore && m_head.size() < kMaxHeadBytes)
            return false;
        if (status == NvrRecovery::ParseStatus::Bad || status == NvrRecovery::ParseStatus::NeedMore) {
            m_state = State::Ignoring;
            m_socket->abort();
            return false;
        }
        m_parsed = head;
        m_state = State::Image;
        // The open-upload count and its peak go up here; m_counted makes finish lower the count
        // exactly once.
        m_owner.m_peak = qMax(m_owner.m_peak, ++m_owner.m_open);
        m_counted = true;
        // What the head buffer took beyond the head is the image's start.
        const QByteArray rest = m_head.mid(head.headBytes);
        m_head.clear();
        consume(rest.constData(), rest.size());
        return true;
    }

    void takeImage()
    {
        // A 256 KiB stack buffer, read at most to the bytes the image still lacks.
        char buffer[256 * 1024];
        const qint64 want = qMin<qint64>(sizeof buffer, m_parsed.size - m_received);
        const qint64 n = m_socket->read(buffer, qMax<qint64>(want, 1));
        if (n <= 0)
            return;
        consume(buffer, n);
    }

    void consume(const char* data, qint64 size)
    {
        if (m_state != State::Image)
            return;
        // Bytes beyond the declared image size are neither hashed nor counted.
        const qint64 take = qMin<qint64>(size, m_parsed.size - m_received);
        if (take > 0)
            EVP_DigestUpdate(m_digest.get(), data, static_cast<std::size_t>(take));
        m_received += take;
        // After the stall threshold the connection stays open and silent until the client leaves;
        // finish(false) then records it.
        if (m_stallAfter >= 0 && m_received >= m_stallAfter) {
            m_state = State::Ignoring;
            return;
        }
        if (m_received >= m_parsed.size)
            finish(true);
    }

    void finish(bool complete)
    {
        // A connection that never reached the image is not counted and records nothing here.
        if (m_counted) {
            --m_owner.m_open;
            m_counted = false;
        } else {
            return;
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_digest.get(), digest, &length);
        QJsonObject entry{{QStringLiteral("adapterMac"), macText(m_hello.mac)},
                          {QStringLiteral("user"), QString::fromUtf8(m_hello.user)},
                          {QStringLiteral("answer"), 0},
                          {QStringLiteral("size"), double(m_parsed.size)},
                          {QStringLiteral("bytes"), double(m_received)},
                          {QStringLiteral("complete"), complete}};
        // The digest is reported only for a complete image.
        if (complete)
            entry.insert(
                QStringLiteral("sha256"),
                QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex()));
        if (m_parsed.hasParameters)
            entry.insert(
                QStringLiteral("parameters"),
                QJsonObject{{QStringLiteral("restoreAfterUpgrade"), m_parsed.parameters.restoreAfterUpgrade},
                            {QStringLiteral("keepIp"), m_parsed.parameters.keepIp},
                            {QStringLiteral("keepUser"), m_parsed.parameters.keepUser},
                            {QStringLiteral("fileName"), m_parsed.parameters.fileName}});
        m_owner.record(m_device, entry);
        // Only a complete image gets the final Accepted answer. Done ignores later bytes, and the
        // later disconnect finds m_counted false and records nothing more.
        if (complete) {
            m_state = State::Done;
            m_socket->write(NvrRecovery::buildAnswer(NvrRecovery::Accepted));
            m_socket->disconnectFromHost();
        }
    }

    QTcpSocket* m_socket;
    int m_device;
    NvrRecoveryListener& m_owner;
    std::unique_ptr<EVP_MD_CTX, DigestFree> m_digest;
    State m_state = State::Hello;
    QByteArray m_head;
    NvrRecovery::Hello m_hello;
    NvrRecovery::Head m_parsed;
    qint64 m_received = 0;
    bool m_counted = false;
    bool m_silent = false;
    qint64 m_stallAfter = -1;
    qint32 m_answer = NvrRecovery::Accepted;
};

// m_records has one list per fleet device, so it is indexed by fleet index.
NvrRecoveryListener::NvrRecoveryListener(const SimFleet& fleet, QByteArray deviceText, QObject* parent)
    : QObject(parent), m_fleet(fleet),
      m_deviceText(deviceText.isEmpty() ? QByteArray(NvrRaw::kDefaultDeviceText) : std::move(deviceText)),
      m_records(fleet.devices.size())
{
    connect(&m_server, &QTcpServer::newConnection, this, &NvrRecoveryListener::onConnection);
}

NvrRecoveryListener::~NvrRecoveryListener() = default;

bool NvrRecoveryListener::open(QString& error, quint16 port)
{
    m_server.setMaxPendingConnections(1024);
    // Listening on every IPv4 address lets each recorder address in the namespace reach this one
    // server.
    if (!m_server.listen(QHostAddress::AnyIPv4, port)) {
        error = QStringLiteral("cannot listen on port %1: %2").arg(port).arg(m_server.errorString());
        return false;
    }
    return true;
}

// Linear scan: the first recorder whose IP matches owns the connection; a camera with that address
// does not count.
int NvrRecoveryListener::recorderAt(const QString& address) const
{
    for (int i = 0; i < m_fleet.devices.size(); ++i) {
        if (m_fleet.devices[i].type == SimDevice::Type::Nvr && m_fleet.devices[i].ip == address)
            return i;
    }
    return -1;
}

void NvrRecoveryListener::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const int device = recorderAt(socket->localAddress().toString());
        if (device < 0) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The Connection is parented to this listener and deletes itself after disconnect.
        new Connection(socket, device, *this);
    }
}

void NvrRecoveryListener::record(int device, const QJsonObject& entry)
{
    // Each device keeps at most 1000 entries; later ones are dropped.
    if (m_records[device].size() < 1000)
        m_records[device].append(entry);
}

QJsonObject NvrRecoveryListener::records() const
{
    QJsonObject out;
    for (int i = 0; i < m_fleet.devices.size(); ++i) {
        // Only devices with entries appear, keyed by lower-case MAC text.
        if (!m_records[i].isEmpty())
            out.insert(m_fleet.devices[i].macText().toLower(), m_records[i]);
    }
    return out;
}
