#pragma once

#include "discovery/records/ZvNvrCtrl.h"
#include "discovery/records/ZvspSearchRecord.h"

#include <QString>
#include <cstddef>

// What one device answer means for the engine: who gets it and with which record. Decoding runs all
// the checks (frame stamp, adapter addressing, checksum, root element, request id) and fills the
// record; the engine only clears pending entries and calls the callback.
struct ZvspAnswer
{
    enum class Recipient
    {
        Camera,    // camera callback: `event` is the ZvspEvent code, `record` the camera record
        NvrFound,  // NVR found callback with `nvr`
        NvrModify, // NVR modify callback: `result` is the code (32 for "failed", else 0)
        NvrResult, // NVR result callback: `event` is the NVR request kind, `result` the outcome,
                   // `record.keyId` and `record.challengeKey` the texts
    };
    // NVR request kinds of the NVR result callback and the NVR pending table.
    enum NvrKind : int
    {
        NvrChallenge = 0,
        NvrActivate = 1,
        NvrSetSqaChallenge = 2,
        NvrSetSqa = 3,
        NvrQaChallenge = 4
    };
    // Camera callback event codes.
    enum Event : int
    {
        RawSearch = 1,
        RawModify = 3,
        UdpSearch = 4,
        UdpModify = 6,
        Challenge = 7,
        Activate = 8,
        SetSqaChallenge = 9,
        SetSqa = 10,
        QaChallenge = 11,
    };
    static constexpr int kNvrModifyFailedCode = 32;

    Recipient recipient = Recipient::Camera;
    int event = 0;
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
