#include "configfile/ConfigTextDecryptor.h"

#include "base/WholeFile.h"
#include "configfile/ConfigBase64.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextCodec>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <utility>

namespace {

constexpr int kGcmIvBytes = 12;
constexpr int kGcmTagBytes = 16;
// Longest part of the password that goes into the older scheme's key.
constexpr int kFallbackPasswordBytes = 63;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Wipes key bytes when they go out of scope.
struct KeyBytes
{
    QByteArray bytes;
    ~KeyBytes() { OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size())); }
};

const unsigned char* uchars(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

unsigned char* uchars(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}

// The thread's OpenSSL error queue as text (emptying it), for the debug log.
QString takeOpenSslErrors(bool* badDecrypt)
{
    QStringList lines;
    while (const unsigned long code = ERR_get_error()) {
        if (badDecrypt && ERR_GET_REASON(code) == EVP_R_BAD_DECRYPT)
            *badDecrypt = true;
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        lines << QString::fromLatin1(text);
    }
    return lines.join(QLatin1String("; "));
}

// The older scheme has no integrity check: about one wrong password in 256 passes its padding check
// and yields noise. What devices export is text, so output that is not UTF-8 text, or holds NUL
// bytes, came from a wrong key.
bool looksLikeText(const QByteArray& plain)
{
    if (plain.contains('\0'))
        return false;
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(plain.constData(), plain.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

ConfigTextDecryptor::ConfigTextDecryptor(DecryptSettings settings) : m_settings(std::move(settings)) {}

QByteArray ConfigTextDecryptor::deriveKey(const QByteArray& password) const
{
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), password.size(), uchars(m_settings.salt),
                          m_settings.salt.size(), m_settings.keyIterations, EVP_sha256(), kKeyBytes,
                          uchars(key)) != 1) {
        ERR_clear_error();
        return {};
    }
    return key;
}

int ConfigTextDecryptor::decryptGcm(const QByteArray& data, const QByteArray& password, QByteArray& out) const
{
    out.clear();
    if (data.size() <= kGcmIvBytes + kGcmTagBytes)
        return DecryptFailed;
    const KeyBytes key{deriveKey(password)};
    if (key.bytes.isEmpty())
        return DecryptFailed;

    const int cipherBytes = data.size() - kGcmIvBytes - kGcmTagBytes;
    const auto* iv = uchars(data);
    const auto* cipherText = iv + kGcmIvBytes;
    QByteArray tag = data.right(kGcmTagBytes);

    CipherContext context(EVP_CIPHER_CTX_new());
    QByteArray plain(cipherBytes, '\0');
    int updated = 0;
    int finished = 0;
    const bool ok = context &&
                    EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) == 1 &&
                    EVP_DecryptInit_ex(context.get(), nullptr, nullptr, uchars(key.bytes), iv) == 1 &&
                    EVP_DecryptUpdate(context.get(), uchars(plain), &updated, cipherText, cipherBytes) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(context.get(), uchars(plain) + updated, &finished) == 1;
    ERR_clear_error();
    if (!ok) {
        OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
        return DecryptFailed;
    }
    plain.resize(updated + finished);
    out = std::move(plain);
    return out.size();
}

QByteArray ConfigTextDecryptor::fallbackKey(const QByteArray& password)
{
    QByteArray expanded;
    for (const char ch : password.left(kFallbackPasswordBytes)) {
        if (ch == '>')
            expanded += "%3E";
        else
            expanded += ch;
    }
    QByteArray key = expanded.leftJustified(kKeyBytes, '\0', true);
    OPENSSL_cleanse(expanded.data(), static_cast<size_t>(expanded.size()));
    return key;
}

ConfigTextDecryptor::FallbackOutcome ConfigTextDecryptor::decryptFallback(const QByteArray& data,
                                                                          const QByteArray& password,
                                                                          QByteArray& out) const
{
    const KeyBytes key{fallbackKey(password)};
    CipherContext context(EVP_CIPHER_CTX_new());
    QByteArray plain(data.size() + EVP_MAX_BLOCK_LENGTH, '\0');
    int updated = 0;
    int finished = 0;
    const bool ok =
        context &&
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, uchars(key.bytes),
                          uchars(m_settings.fallbackIv), 0) == 1 &&
        EVP_CipherUpdate(context.get(), uchars(plain), &updated, uchars(data), data.size()) == 1 &&
        EVP_CipherFinal_ex(context.get(), uchars(plain) + updated, &finished) == 1;
    if (ok) {
        ERR_clear_error();
        plain.resize(updated + finished);
        out = std::move(plain);
        return FallbackOutcome::Decrypted;
    }
    OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    bool badDecrypt = false;
    qDebug().noquote() << "aesDecry error" << takeOpenSslErrors(&badDecrypt);
    return badDecrypt ? FallbackOutcome::BadPadding : FallbackOutcome::Failed;
}

int ConfigTextDecryptor::decryptText(const QByteArray& text, const QByteArray& password,
                                     QByteArray& out) const
{
    out.clear();
    const ConfigBase64 decoded = decodeConfigBase64(text);
    const int plainBytes = decryptGcm(decoded.bytes, password, out);
    if (plainBytes >= 0)
        return plainBytes;

    FallbackOutcome fallback = decryptFallback(decoded.bytes, password, out);
    if (fallback == FallbackOutcome::Decrypted) {
        if (looksLikeText(out))
            return out.size();
        OPENSSL_cleanse(out.data(), static_cast<size_t>(out.size()));
        out.clear();
        fallback = FallbackOutcome::BadPadding;
    }
    // Text no device wrote can be right for no password. Otherwise a current-scheme file whose tag
    // check failed, or an older-scheme file whose padding check failed, was opened with the wrong
    // password; the older scheme's verdict alone would blame the file whenever the current scheme's
    // length happens not to be a whole number of AES blocks.
    const bool currentSchemeShape = decoded.bytes.size() > kGcmIvBytes + kGcmTagBytes;
    if (decoded.wellFormed && (currentSchemeShape || fallback == FallbackOutcome::BadPadding))
        return DecryptWrongPassword;
    return DecryptFailed;
}

void ConfigTextDecryptor::removeLineBreaks(QByteArray& text)
{
    // One pass instead of two replacements: a "\r" goes only when a "\n" follows it, every "\n" goes.
    char* out = text.data();
    const char* const begin = out;
    const char* const end = begin + text.size();
    for (const char* in = begin; in != end; ++in) {
        if (*in == '\n' || (*in == '\r' && in + 1 != end && in[1] == '\n'))
            continue;
        *out++ = *in;
    }
    text.truncate(static_cast<int>(out - begin));
}

QString ConfigTextDecryptor::outputPathFor(const QString& inputPath)
{
    const QFileInfo info(inputPath);
    return info.absolutePath() + QStringLiteral("/Decryption_") + info.completeBaseName() +
           QStringLiteral(".txt");
}

int ConfigTextDecryptor::decryptFile(const QString& path, const QByteArray& password, QString* error) const
{
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug() << "not exist!!";
        setError(error, QStringLiteral("%1 does not exist").arg(path));
        return DecryptFailed;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "open file fail!!!";
        setError(error, QStringLiteral("cannot read %1").arg(path));
        return DecryptFailed;
    }
    QByteArray text = file.read(kMaxFileBytes + 1);
    file.close();
    // Only part of a longer file fits the buffers, and a part never decrypts to the whole: say so
    // instead of blaming the password or writing a truncated result.
    if (text.size() > kMaxFileBytes) {
        qDebug() << "file larger than" << kMaxFileBytes << "bytes";
        setError(error, QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxFileBytes));
        return DecryptFailed;
    }
    removeLineBreaks(text);

    QByteArray plain;
    const int result = decryptText(text, password, plain);
    if (result < 1) {
        qDebug() << "aesDecryWeb error !!";
        if (result == DecryptWrongPassword) {
            setError(error, QStringLiteral("wrong password"));
            return DecryptWrongPassword;
        }
        setError(error,
                 QStringLiteral("%1 is not an encrypted configuration file, or it is damaged").arg(path));
        return DecryptFailed;
    }

    // Written whole or not at all, so a failed run never leaves half a file behind; the folder may be
    // shared, so a link planted at the output name must not pick the file that gets replaced.
    const QString outputPath = outputPathFor(path);
    QString writeError;
    if (!WholeFile::write(outputPath, plain, &writeError)) {
        qDebug() << "open file fail!!" << outputPath;
        setError(error, writeError);
        return DecryptFailed;
    }
    return DecryptOk;
}
