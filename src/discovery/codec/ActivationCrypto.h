#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

typedef struct evp_pkey_st EVP_PKEY;

// The challenge-and-response that keeps a first password off the wire. The tool sends its public key;
// the device answers with a random key text encrypted to it (RSA, PKCS #1 v1.5); the tool sends the
// password encrypted with that key text (AES-256-CBC), so only that device can read it.
namespace ActivationCrypto {

// The device's key text must fit this key field; longer texts are refused, never cut or overrun.
constexpr int kKeyFieldSize = 32;
constexpr int kIvSize = 16;
// Devices expect this initialisation vector; the setting that carries it defaults to this.
QByteArray defaultIv();

// The tool's key pair for one run. The private key exists in memory only and dies with the object.
class KeyPair
{
public:
    // A fresh RSA key with public exponent 65537; nullptr when the library cannot make one.
    static std::unique_ptr<KeyPair> generate(int bits = 1024);
    ~KeyPair();
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;

    // "-----BEGIN PUBLIC KEY-----" text that goes out with each challenge request.
    QByteArray publicKeyPem() const;
    // 128 for a 1024-bit key: the length of a challenge.
    int modulusBytes() const;
    // The device's key text from a Base64 challenge; nothing when it does not decrypt, is empty, or
    // is longer than the key field.
    std::optional<QByteArray> decryptChallenge(const QByteArray& base64) const;

private:
    explicit KeyPair(EVP_PKEY* key);
    EVP_PKEY* m_key;
};

// Base64 of AES-256-CBC (standard padding) over keyText + secret, keyed by keyText in a zero-filled
// 32-byte field. Empty when keyText does not fit or iv is not 16 bytes.
QByteArray protect(const QByteArray& keyText, const QByteArray& secret, const QByteArray& iv);

// Device side, for the simulator and tests.
// Base64 of keyText encrypted to publicKeyPem (PKCS #1 v1.5); empty when the key does not read.
QByteArray encryptChallenge(const QByteArray& publicKeyPem, const QByteArray& keyText);
// The secret inside a protected text made with keyText; nothing when it does not decrypt or does not
// start with keyText.
std::optional<QByteArray> unprotect(const QByteArray& keyText, const QByteArray& base64,
                                    const QByteArray& iv);

} // namespace ActivationCrypto
