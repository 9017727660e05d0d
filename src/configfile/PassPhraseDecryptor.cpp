/*
 * Decrypts data in the format "openssl enc" writes for DES-EDE3-CBC with a salted pass phrase.
 * decryptWith() checks the header and length, derives the key and IV with one digest, and runs the
 * EVP decryption with padding removal. decrypt() tries MD5 and then SHA-256. It accepts the first
 * result that begins with the caller's expected prefix.
 */
#include "configfile/PassPhraseDecryptor.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <utility>

namespace PassPhraseDecryptor {
namespace {

const QByteArray kMagic = QByteArrayLiteral("Salted__");
constexpr int kSaltBytes = 8;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

bool decryptWith(Digest digest, const QByteArray& data, const QByteArray& passPhrase, QByteArray& out)
{
    out.clear();
    // The header is the 8-byte magic plus the 8-byte salt, 16 bytes in all.
    const int headerBytes = kMagic.size() + kSaltBytes;
    const EVP_CIPHER* cipher = EVP_des_ede3_cbc();
    const int blockBytes = EVP_CIPHER_get_block_size(cipher);
    // The body must be a positive multiple of the block size. Example: a 40-byte input leaves 24
    // bytes, 3 blocks of 8, and passes; a 20-byte input leaves 4 and is refused.
    const int bodyBytes = data.size() - headerBytes;
    if (!data.startsWith(kMagic) || bodyBytes <= 0 || bodyBytes % blockBytes != 0)
        return false;

    const auto* salt = reinterpret_cast<const unsigned char*>(data.constData()) + kMagic.size();
    unsigned char key[EVP_MAX_KEY_LENGTH];
    unsigned char iv[EVP_MAX_IV_LENGTH];
    const EVP_MD* md = digest == Digest::Md5 ? EVP_md5() : EVP_sha256();
    if (EVP_BytesToKey(cipher, md, salt, reinterpret_cast<const unsigned char*>(passPhrase.constData()),
                       passPhrase.size(), 1, key, iv) <= 0) {
        ERR_clear_error();
        return false;
    }

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    // The buffer gets one extra block because EVP_DecryptUpdate may write more than the input
    // length. EVP_DecryptFinal_ex then writes after what update produced.
    QByteArray plain(bodyBytes + blockBytes, '\0');
    auto* plainBytes = reinterpret_cast<unsigned char*>(plain.data());
    int updated = 0;
    int finished = 0;
    const bool ok = context && EVP_DecryptInit_ex(context.get(), cipher, nullptr, key, iv) == 1 &&
                    EVP_DecryptUpdate(context.get(), plainBytes, &updated,
                                      reinterpret_cast<const unsigned char*>(data.constData()) + headerBytes,
                                      bodyBytes) == 1 &&
                    EVP_DecryptFinal_ex(context.get(), plainBytes + updated, &finished) == 1;
    // Key and IV are wiped whatever the outcome. The OpenSSL error queue is emptied, so a failed
    // padding check leaves no errors behind for later calls.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
    ERR_clear_error();
    if (!ok)
        return false;
    // The final length drops the padding bytes that EVP_DecryptFinal_ex removed.
    plain.resize(updated + finished);
    out = std::move(plain);
    return true;
}

bool decrypt(const QByteArray& data, const QByteArray& passPhrase, const QByteArray& expectedPrefix,
             QByteArray& out)
{
    for (const Digest digest : {Digest::Md5, Digest::Sha256}) {
        if (decryptWith(digest, data, passPhrase, out) && out.startsWith(expectedPrefix))
            return true;
    }
    // out is cleared so a failed call never leaves a result from the last digest tried.
    out.clear();
    return false;
}

} // namespace PassPhraseDecryptor
