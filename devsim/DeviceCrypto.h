#pragma once

#include <QByteArray>

// The devices' half of the activation exchange: the challenge key goes out encrypted with the PC's RSA
// public key, and protected passwords and answers come back AES-256-CBC encrypted with that key.
namespace DeviceCrypto {

// Encrypts plain with the public key in pem (PKCS #1 v1.5 padding); empty when the key is unusable.
QByteArray rsaEncrypt(const QByteArray& pem, const QByteArray& plain);
// Decrypts with key (zero-filled to 32 bytes) and the 16-byte iv; empty on any failure.
QByteArray aesDecrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv);
// Random letters and digits.
QByteArray randomText(int length);

} // namespace DeviceCrypto
