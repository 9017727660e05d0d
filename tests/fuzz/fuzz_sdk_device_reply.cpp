// A camera's answers to our actions and its Digest challenges come from the LAN: any bytes must be
// refused or read without harm.
#include "sdk/DeviceReply.h"
#include "sdk/DigestAuth.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    HttpResponse response;
    response.error = HttpResponse::Error::None;
    response.status = 200;
    response.body = bytes;
    QJsonObject reply;
    const int result = DeviceReply::parse(response, &reply);
    if (result > 99 || (result < 0 && result != kCameraFailed && result != kCameraRefused))
        __builtin_trap();

    const DigestAuth::Challenge challenge = DigestAuth::parseChallenge(bytes);
    if (challenge.valid && (challenge.realm.isEmpty() || challenge.nonce.isEmpty()))
        __builtin_trap();
    if (challenge.valid)
        DigestAuth::authorization(challenge, "admin", "pw", "GET", "/", "cnonce", 1);
    return 0;
}
