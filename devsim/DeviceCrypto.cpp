/*
 * Helpers built on OpenSSL: RSA encryption with a PEM public key and PKCS#1 v1.5 padding,
 * AES-256-CBC decryption, and random letter-and-digit text. Each deleter struct lets a unique_ptr
 * free its OpenSSL object on every return path, including early failures. Every helper that can
 * fail signals it with an empty QByteArray and never throws.
 */
#include "DeviceCrypto.h"

#include <QRandomGenerator>
#include <memory>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

namespace {

struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct DecoderFree
{
    void operator()(OSSL_DECODER_CTX* ctx) const { OSSL_DECODER_CTX_free(ctx); }
};
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Returns null when the decoder cannot be set up or the data does not decode; key is freed by hand
// there, since the unique_ptr owns it only on success.
std::unique_ptr<EVP_PKEY, PkeyFree> readPublicKey(const QByteArray& pem)
{
    EVP_PKEY* key = nullptr;
    // No structure named: both "PUBLIC KEY" and "RSA PUBLIC KEY" blocks are read.
    std::unique_ptr<OSSL_DECODER_CTX, DecoderFree> decoder(
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
    if (!decoder)
        return nullptr;
    const auto* data = reinterpret_cast<const unsigned char*>(pem.constData());
    size_t length = static_cast<size_t>(pem.size());
    if (OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}

} // namespace

QByteArray DeviceCrypto::rsaEncrypt(const QByteArray& pem, const QByteArray& plain)
{
    const auto key = readPublicKey(pem);
    if (!key)
        return {};
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    // The first encrypt call with a null output only reports the needed size in length; the second
    // call writes the data and may lower length, hence the resize.
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(plain.constData());
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &length, in, static_cast<size_t>(plain.size())) != 1)
        return {};
    QByteArray out(static_cast<int>(length), '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length, in,
                         static_cast<size_t>(plain.size())) != 1)
        return {};
    out.resize(static_cast<int>(length));
    return out;
}

QByteArray DeviceCrypto::aesDecrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv)
{
    // Keys longer than 32 bytes, an IV other than 16 bytes or an empty cipher are refused; a
    // shorter key is copied into a zeroed 32-byte field, so a 16-byte key fills the first half and
    // the rest stays zero.
    if (key.size() > 32 || iv.size() != 16 || cipher.isEmpty())
        return {};
    unsigned char keyField[32] = {};
    std::copy(key.begin(), key.end(), keyField);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    // One spare block beyond the cipher's size is room for what DecryptUpdate may write;
    // EVP_DecryptFinal_ex checks and strips the padding, and a failed check returns empty.
    QByteArray out(cipher.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyField,
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), outBytes, &written,
                          reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), outBytes + written, &last) != 1)
        return {};
    // Only the bytes really written are kept. Example: 32 cipher bytes whose last block carries 5
    // padding bytes leave 27.
    out.resize(written + last);
    return out;
}

// Each character is drawn from the 62 letters and digits; sizeof - 1 leaves out the string's
// terminating nul so it is never picked.
QByteArray DeviceCrypto::randomText(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(length, '\0');
    for (char& c : text)
        c = alphabet[QRandomGenerator::global()->bounded(static_cast<int>(sizeof alphabet - 1))];
    return text;
}
