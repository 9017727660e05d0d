#pragma once

#include "discovery/records/ZvNvrCtrl.h"
#include "discovery/records/ZvspSearchRecord.h"

#include <QString>
#include <cstddef>

// What a camera answer (or the time-out of a camera request) is, by the code it has on the wire of the
// protocol's event list. The request kinds of the challenge family use the same numbers.
enum class ZvspEvent : int
{
    RawSearch = 1,
    RawModify = 3, // answer or time-out of a raw modify
    UdpSearch = 4,
    UdpModify = 6, // answer or time-out of a UDP modify
    Challenge = 7,
    Activate = 8,
    SetSqaChallenge = 9,
    SetSqa = 10,
    QaChallenge = 11,
};

// The recorders' request kinds, in their answers and in their pending table.
enum class ZvspNvrKind : int
{
    Challenge = 0,
    Activate = 1,
    SetSqaChallenge = 2,
    SetSqa = 3,
    QaChallenge = 4,
};

// What one device answer means for the engine: who gets it and with which record. Decoding runs all
// the checks (frame stamp, adapter addressing, checksum, root element, request id) and fills the
// record; the engine only clears pending entries and calls the callback.
struct ZvspAnswer
{
    enum class Recipient
    {
        Camera,    // a camera answer: `event`, with the camera record in `record`
        NvrFound,  // a recorder's search answer: `nvr`
        NvrModify, // a recorder's modify answer: `result` is the code (32 for "failed", else 0)
        NvrResult, // a recorder's challenge-family answer: `nvrKind`, `result`, and the texts in
                   // `record.keyId` and `record.challengeKey`
    };
    static constexpr int kNvrModifyFailedCode = 32;

    Recipient recipient = Recipient::Camera;
    ZvspEvent event = ZvspEvent::RawSearch;
    ZvspNvrKind nvrKind = ZvspNvrKind::Challenge;
    int result = 0;
    // The device's MAC as the answer carries it: the `MAC` element of a document, else the display form of
    // the source address of a raw frame.
    QString mac;
    ZvspSearchRecord record;
    ZvNvrCtrl nvr;

    // Answers to requests that the pending tables track (all but search answers).
    bool answersPendingRequest() const;
};

namespace ZvspAnswers {

// A captured raw frame as received by the adapter with MAC adapterMac. False when the frame is not a
// device answer this program reads (short, other stamp, request, unknown command, modify answer for
// another adapter, or an embedded document that fails its checks).
bool decodeFrame(const char* data, std::size_t size, const quint8* adapterMac, ZvspAnswer& answer);
// A UDP datagram (document and checksum) received on the adapter with MAC adapterMac.
bool decodeDatagram(const char* data, std::size_t size, const quint8* adapterMac, ZvspAnswer& answer);

} // namespace ZvspAnswers
