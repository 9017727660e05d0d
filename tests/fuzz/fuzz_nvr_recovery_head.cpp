// The recovery upload's bytes come from the network on both ends: the recorder side reads hello, size
// and parameter block from any client, the program reads the recorder's 4-byte answers. For any bytes
// the readers stay in bounds and a head they accept never claims more bytes than it was given.
#include "nvr/raw/NvrRawCodec.h"
#include "nvr/raw/NvrRecoveryCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    NvrRecovery::Head head;
    if (NvrRecovery::parseHead(bytes, head) == NvrRecovery::ParseStatus::Done) {
        if (head.headBytes > bytes.size() || head.hello.user.size() > NvrRecovery::kUserSize ||
            head.hello.authentication.size() != NvrRaw::kAuthSize ||
            head.parameters.fileName.size() > NvrRecovery::kParameterNameSize)
            __builtin_trap();
    }
    qint32 answer = 0;
    if (NvrRecovery::parseAnswer(bytes, answer) != (size >= 4))
        __builtin_trap();
    return 0;
}
