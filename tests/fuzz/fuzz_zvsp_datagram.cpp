// UDP answers arrive from anyone who can reach the multicast group. The first input byte picks
// whether the rest is taken as a whole datagram or as a document that gets a correct checksum, so the
// fuzzer reaches the XML reader and the dispatch instead of stopping at the checksum.
#include "ZvspFuzzSupport.h"
#include "discovery/codec/ZvspAnswers.h"
#include "discovery/codec/ZvspChecksum.h"
#include "discovery/codec/ZvspDocuments.h"
#include "discovery/records/ZvMac.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZvspFuzz::quietMessages();
    if (size == 0)
        return 0;
    static const quint8 adapter[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const bool addChecksum = (data[0] & 1) != 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    const QByteArray datagram = addChecksum ? ZvspChecksum::append(body) : body;

    ZvspAnswer answer;
    if (ZvspAnswers::decodeDatagram(datagram.constData(), static_cast<std::size_t>(datagram.size()), adapter,
                                    answer)) {
        ZvspFuzz::requireBounded(answer.record);
        quint8 mac[6];
        if (answer.recipient == ZvspAnswer::Recipient::NvrFound &&
            (answer.nvr.httpPort() <= 0 || !ZvMac::fromColonText(answer.nvr.mac(), mac)))
            __builtin_trap();
    }

    // The device side reads requests with the same document reader.
    ZvspDocument document;
    ZvspDocuments::parseXml(body.constData(), static_cast<std::size_t>(body.size()), document);
    return 0;
}
