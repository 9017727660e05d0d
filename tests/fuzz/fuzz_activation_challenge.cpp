// The challenge text comes from whatever answers on the network: any bytes must be refused or yield a
// key text that fits the key field, never more.
#include "discovery/codec/ActivationCrypto.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto keys = ActivationCrypto::KeyPair::generate();
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const auto keyText = keys->decryptChallenge(input);
    if (keyText && (keyText->isEmpty() || keyText->size() > ActivationCrypto::kKeyFieldSize))
        __builtin_trap();
    if (keyText)
        ActivationCrypto::protect(*keyText, input, ActivationCrypto::defaultIv());
    return 0;
}
