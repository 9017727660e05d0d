#pragma once

#include <QByteArray>
#include <QtGlobal>

// The messages between the program and kestrix-capture, the small helper that alone holds the capture
// rights. Each message is a 32-bit big-endian length followed by that many bytes: type, channel, a signed
// status and the body. A channel is one adapter the helper opened, numbered in the order of the request.
namespace CaptureHelperProtocol {

enum Type : quint8
{
    // Program to helper.
    Open = 1,        // body: device names, one a line; only as the first message
    Filter = 2,      // body: the capture filter text
    Send = 3,        // body: one Ethernet frame
                     // Helper to program.
    Hello = 0x80,    // status 1 when the helper may capture
    Opened = 0x81,   // per channel; body: the error text when status is not 0
    Filtered = 0x82, // body: the error text when status is not 0
    Sent = 0x83,     // body: the error text when status is not 0
    Frame = 0x84,    // body: one captured frame
    Ended = 0x85,    // the channel's capture stopped; body: the error text
    Refused = 0xff   // a request of an unknown type
};

// A frame of 64 KiB plus the header, and no more: anything longer is a broken stream.
constexpr quint32 kMaxMessageSize = 65536 + 64;
constexpr quint32 kHeaderSize = 3;
constexpr int kMaxChannels = 16;

struct Message
{
    quint8 type = 0;
    quint8 channel = 0;
    qint8 status = 0;
    QByteArray body;
};

QByteArray encode(quint8 type, quint8 channel, qint8 status, const QByteArray& body = {});
QByteArray encode(quint8 type, quint8 channel, qint8 status, const char* body, std::size_t size);

// Cuts a byte stream into messages. A length outside 3..kMaxMessageSize breaks the stream for good.
class Reader
{
public:
    void append(const char* data, std::size_t size);
    // True with the next whole message; false when more bytes are needed or the stream is broken.
    bool next(Message& message);
    bool broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    int m_offset = 0;
    bool m_broken = false;
};

} // namespace CaptureHelperProtocol
