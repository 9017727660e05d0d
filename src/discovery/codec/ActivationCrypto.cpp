/*
 * Implements the key handling of the activation exchange on OpenSSL's EVP interface. Each library
 * object is held in a unique_ptr with a matching free functor, so every early return releases
 * whatever was made. KeyPair owns one RSA key: its public half leaves as PEM, and its private half
 * turns a device challenge back into key text. protect and unprotect run aesCbc in opposite
 * directions, using the key text both as the AES key and as a leading prefix of the plaintext.
 * encryptChallenge plays the device's RSA side.
 */
#include "discovery/codec/ActivationCrypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace ActivationCrypto {

namespace {

struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// One pass of AES-256-CBC with standard padding over input; nothing on any library failure.
std::optional<QByteArray> aesCbc(bool encrypt, const QByteArray& keyText, const QByteArray& iv,
                                 const QByteArray& input)
{
    // A key text shorter than 32 bytes is zero-padded below, so a 16-byte text leaves bytes 16 to
    // 31 as zeros. An empty text, or an IV of any other length, gives nothing.
    if (keyText.isEmpty() || keyText.size() > kKeyFieldSize || iv.size() != kIvSize)
        return std::nullopt;
    unsigned char keyField[kKeyFieldSize] = {};
    std::copy(keyText.begin(), keyText.end(), keyField);

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyField, bytes(iv), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding can add a whole block: a 20-byte input encrypts to 32 bytes and a 32-byte input to
    // 48. The buffer therefore holds the input plus one maximal block, and it is cut to the real
    // total after the final step.
    QByteArray output(input.size() + EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, bytes(input), input.size()) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &finalWritten) != 1)
        return std::nullopt;
    output.resize(written + finalWritten);
    return output;
}

} // namespace

QByteArray defaultIv()
{
    return QByteArrayLiteral("K4F9Q2W7M1Z8R3T6");
}

std::unique_ptr<KeyPair> KeyPair::generate(int bits)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1)
        return nullptr;
    // 65537 is the library's default public exponent.
    EVP_PKEY* key = nullptr;
    // On success the new key is owned here and passes to the KeyPair, whose destructor frees it.
    if (EVP_PKEY_keygen(ctx.get(), &key) != 1 || !key)
        return nullptr;
    return std::unique_ptr<KeyPair>(new KeyPair(key));
}

KeyPair::KeyPair(EVP_PKEY* key) : m_key(key) {}

KeyPair::~KeyPair()
{
    EVP_PKEY_free(m_key);
}

QByteArray KeyPair::publicKeyPem() const
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), m_key) != 1)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The memory BIO's data has no terminator, so the length from BIO_get_mem_data bounds the
    // copy.
    return QByteArray(data, int(size));
}

int KeyPair::modulusBytes() const
{
    return EVP_PKEY_get_size(m_key);
}

std::optional<QByteArray> KeyPair::decryptChallenge(const QByteArray& base64) const
{
    const QByteArray cipher = QByteArray::fromBase64(base64);
    const int modulus = modulusBytes();
    // Shorter ciphertext is refused. Only the first modulus bytes go to the decrypt, which is 128
    // bytes for a 1024-bit key.
    if (cipher.size() < modulus)
        return std::nullopt;
    PkeyCtx ctx(EVP_PKEY_CTX_new(m_key, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return std::nullopt;
    QByteArray plain(modulus, Qt::Uninitialized);
    size_t plainSize = size_t(plain.size());
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &plainSize, bytes(cipher),
                         size_t(modulus)) != 1)
        return std::nullopt;
    // Some devices encrypt the key text as a C string, terminator included.
    if (plainSize == size_t(kKeyFieldSize) + 1 && plain.at(kKeyFieldSize) == '\0')
        plainSize = size_t(kKeyFieldSize);
    // After the terminator rule a 33-byte result becomes 32. A result that is empty or still over
    // 32 is refused, so the AES key field is never overrun.
    if (plainSize == 0 || plainSize > size_t(kKeyFieldSize))
        return std::nullopt;
    plain.resize(int(plainSize));
    return plain;
}

QByteArray protect(const QByteArray& keyText, const QByteArray& secret, const QByteArray& iv)
{
    // The key text leads the plaintext so that unprotect can check the prefix after decrypting.
    QByteArray plain = keyText;
    plain.append(secret);
    const auto cipher = aesCbc(true, keyText, iv, plain);
    return cipher ? cipher->toBase64() : QByteArray();
}

QByteArray encryptChallenge(const QByteArray& publicKeyPem, const QByteArray& keyText)
{
    Bio bio(BIO_new_mem_buf(publicKeyPem.constData(), publicKeyPem.size()));
    if (!bio)
        return {};
    Pkey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return {};
    PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return {};
    size_t size = 0;
    // The first call, with a null output, only asks for the buffer size. The second call writes,
    // and size is updated to the bytes actually produced.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, bytes(keyText), size_t(keyText.size())) != 1)
        return {};
    QByteArray cipher(int(size), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &size, bytes(keyText),
                         size_t(keyText.size())) != 1)
        return {};
    cipher.resize(int(size));
    return cipher.toBase64();
}

std::optional<QByteArray> unprotect(const QByteArray& keyText, const QByteArray& base64, const QByteArray& iv)
{
    const auto plain = aesCbc(false, keyText, iv, QByteArray::fromBase64(base64));
    // A decrypt that succeeds must still start with keyText, or nothing is returned. What follows
    // the prefix is the secret.
    if (!plain || !plain->startsWith(keyText))
        return std::nullopt;
    return plain->mid(keyText.size());
}

} // namespace ActivationCrypto
