#pragma once

#include "discovery/records/ZvIpcInfo.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>

// Raw-Ethernet ZVSP frames: a 20-byte header (destination, source, ethertype 0x0809, protocol stamp,
// two command bytes) and a command payload. Pure byte work, no capture handle involved.
namespace ZvspFrames {

constexpr int kHeaderSize = 20;
constexpr int kShortFrameSize = 260; // commands 0 and 2
constexpr int kLongFrameSize = 1024; // commands 4 and 6
constexpr int kMinimumAnswerSize = 21;
constexpr int kModifyTextCapacity = 233; // bytes 26..258: 232 characters and the NUL
constexpr int kKeptAnswerTextSize = 1023;

enum Command : int
{
    SearchRequest = 0,
    SearchAnswer = 1,
    ModifyRequest = 2,
    ModifyAnswer = 3,
    ChallengeRequest = 4,
    ChallengeAnswer = 5,
    ActivateRequest = 6,
    ActivateAnswer = 7,
};

// A received frame that passed the header checks. Views into the caller's bytes.
struct Frame
{
    int command = -1;
    const quint8* destinationMac = nullptr;
    const quint8* sourceMac = nullptr;
    const char* payload = nullptr; // from offset 20 to the end of the captured bytes
    std::size_t payloadSize = 0;
};

// Checks length (at least 21 bytes) and stamp (20 12 06 with 10 or 11); the command is the sum of
// bytes 18 and 19. Frames of the firmware-transfer stamp and every other stamp are refused.
bool parse(const char* data, std::size_t size, Frame& frame);

// Header and payload, zero-filled up to frameSize (when the payload is shorter).
QByteArray build(const quint8* destinationMac, const quint8* sourceMac, int command,
                 const QByteArray& payload, int frameSize = 0);

// PC side. Requests go to the broadcast address from the adapter's MAC.
QByteArray searchRequest(const quint8* adapterMac);
// Empty when the user name or the password is empty, or when the text would not fit whole (a cut
// would send the device a wrong password or name).
QByteArray modifyRequest(const quint8* adapterMac, const ZvIpcInfo& target);
QByteArray modifyRequestText(const ZvIpcInfo& target);
// Command 4 or 6 carrying a finished datagram (document and checksum); empty when it does not fit.
QByteArray documentRequest(const quint8* adapterMac, int command, const QByteArray& datagram);

// Device side: what a modify request asks for.
struct ModifyRequestFields
{
    quint8 targetMac[6] = {};
    QString ipv4Address;
    int httpPort = 0;
    QString subnetMask;
    QString gateway;
    QString dns;
    QString deviceName;
    QString userName;
    QString password; // everything after the seventh ';', so a password may itself contain ';'
};
bool parseModifyRequest(const Frame& frame, ModifyRequestFields& fields);

// Device side: a modify answer addressed to the requesting adapter (status byte, then the legacy list).
QByteArray modifyAnswer(const quint8* deviceMac, const quint8* requesterMac, quint8 status,
                        const QByteArray& legacyText);

} // namespace ZvspFrames
