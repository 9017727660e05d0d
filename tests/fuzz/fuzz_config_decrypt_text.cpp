// Encrypted export files come from devices and from wherever users found them: any text and any
// password must decrypt or fail cleanly. Input: one byte giving the password length, the password,
// then the file text. The key derivation runs one round so that the fuzzer reaches the ciphers.
#include "configfile/ConfigBase64.h"
#include "configfile/ConfigTextDecryptor.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

ConfigTextDecryptor makeDecryptor()
{
    // The decryption failures are written to the debug log; thousands of them a second only slow the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    DecryptSettings settings;
    settings.keyIterations = 1;
    return ConfigTextDecryptor(settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ConfigTextDecryptor decryptor = makeDecryptor();
    if (size == 0)
        return 0;
    const size_t passwordBytes = std::min<size_t>(data[0] % 81, size - 1);
    const QByteArray password(reinterpret_cast<const char*>(data + 1), static_cast<int>(passwordBytes));
    const QByteArray text(reinterpret_cast<const char*>(data + 1 + passwordBytes),
                          static_cast<int>(size - 1 - passwordBytes));

    const ConfigBase64 decoded = decodeConfigBase64(text);
    if (decoded.bytes.size() > text.size() / 4 * 3 + 2)
        __builtin_trap();

    QByteArray plain;
    const int result = decryptor.decryptText(text, password, plain);
    if (result < DecryptWrongPassword || (result >= 0 && result != plain.size()) ||
        plain.size() > decoded.bytes.size())
        __builtin_trap();
    return 0;
}
