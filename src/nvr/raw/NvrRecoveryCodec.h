#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

// The recovery upload on TCP 9527, for recorders that refuse a normal login: the client sends a 102-byte
// hello (adapter MAC, user name, authentication field), reads a 4-byte answer (0: go on), sends the image
// size as a 4-byte little-endian number, optionally the 112-byte parameter block, then the image. The
// program and the device simulator share these definitions.
namespace NvrRecovery {

constexpr quint16 kPort = 9527;
constexpr int kHelloSize = 102;
constexpr int kUserSize = 32;
constexpr int kAnswerSize = 4;
constexpr int kSizeFieldSize = 4;
constexpr int kParameterBlockSize = 112;
constexpr int kParameterNameSize = 64;
// The size travels in four bytes: larger images cannot be described.
constexpr qint64 kMaxImageBytes = (qint64(1) << 32) - 1;
// The parameter block opens with this magic, so that a recorder tells it apart from an image (images
// open with their own header).
constexpr char kParameterMagic[4] = {'K', 'X', 'P', 'B'};

// Answers of the recorder to the hello.
enum Answer : qint32
{
    Accepted = 0,
    WrongCredentials = 32,
    Busy = 34
};

struct Hello
{
    std::array<quint8, 6> mac{};
    QByteArray user;           // at most 32 bytes
    QByteArray authentication; // the 64-byte field of the control protocol, never the password
};

struct Parameters
{
    bool restoreAfterUpgrade = false;
    bool keepIp = false;
    bool keepUser = false;
    QString fileName; // the image's file name, cut to 63 bytes
};

// False when the user name does not fit its 32 bytes or the field is not 64 bytes.
bool buildHello(const Hello& hello, QByteArray& out);
QByteArray buildAnswer(qint32 answer);
QByteArray buildSize(quint32 size);
QByteArray buildParameterBlock(const Parameters& parameters);

// Reading what arrives on a recorder's connection: hello, size and an optional parameter block in
// front of the image. NeedMore until enough bytes are there; Bad for a head that cannot be read.
struct Head
{
    Hello hello;
    quint32 size = 0;
    bool hasParameters = false;
    Parameters parameters;
    int headBytes = 0; // bytes of the buffer the head took; the image follows
};
enum class ParseStatus
{
    NeedMore,
    Done,
    Bad
};
ParseStatus parseHello(const QByteArray& data, Hello& out);
// Needs the hello's bytes too (data starts with the hello). The parameter block is recognised by its
// magic; an image of fewer than four bytes has no room for one.
ParseStatus parseHead(const QByteArray& data, Head& out);
// The recorder's answer to the hello; false when fewer than four bytes arrived.
bool parseAnswer(const QByteArray& data, qint32& answer);

} // namespace NvrRecovery
