#pragma once

#include <QByteArray>

// Reads what "openssl enc -des3 -k PASS" writes: "Salted__", an 8-byte salt, then DES-EDE3-CBC data
// whose key and IV come from the pass phrase through EVP_BytesToKey with one round. The digest of
// that derivation changed between OpenSSL generations (MD5 up to 1.0.x, SHA-256 from 1.1.0), and
// devices in the field carry both.
namespace PassPhraseDecryptor {

enum class Digest
{
    Md5,
    Sha256
};

// Decrypts with one digest. False when the header is missing or the padding check fails.
bool decryptWith(Digest digest, const QByteArray& data, const QByteArray& passPhrase, QByteArray& out);

// Tries the legacy digest first, then the current one; a result counts only when it also starts
// like what the caller expects (expectedPrefix), so that a padding check passed by chance under
// the wrong digest does not hide the right one.
bool decrypt(const QByteArray& data, const QByteArray& passPhrase, const QByteArray& expectedPrefix,
             QByteArray& out);

} // namespace PassPhraseDecryptor
