#pragma once

// Encrypted device exports made the way the devices make them, for the decryption tests and
// benchmarks: libcrypto for the camera text files, the "tar" and "openssl" programs for recorder
// archives. Header only, so that benchmarks can use it without the test support library.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <openssl/evp.h>

namespace DecryptFixtures {

inline const QByteArray kSalt = QByteArrayLiteral("ZV_EXPORT_CONFIG_SALT_7391");
inline const QByteArray kFallbackIv = QByteArrayLiteral("K4F9Q2W7M1Z8R3T6");
inline const QByteArray kNvrPassPhrase = QByteArrayLiteral("19870315");
// Rounds used by fixtures of the tests that set a quick key derivation in their settings.
constexpr int kQuickRounds = 1000;

inline QByteArray pbkdf2Key(const QByteArray& password, const QByteArray& salt = kSalt,
                            int rounds = kQuickRounds)
{
    QByteArray key(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                      reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), rounds, EVP_sha256(),
                      32, reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

inline QByteArray encrypt(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv,
                          const QByteArray& plain, QByteArray* gcmTag = nullptr)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 32, '\0');
    int len = 0;
    int fin = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr);
    if (gcmTag)
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, iv.size(), nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    EVP_EncryptUpdate(ctx, o, &len, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
    EVP_EncryptFinal_ex(ctx, o + len, &fin);
    out.resize(len + fin);
    if (gcmTag) {
        gcmTag->resize(16);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, gcmTag->data());
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Decoded bytes of the current scheme: IV, cipher text, tag.
inline QByteArray currentScheme(const QByteArray& plain, const QByteArray& key)
{
    const QByteArray iv = QByteArrayLiteral("fixed-iv-12b");
    QByteArray tag;
    const QByteArray cipherText = encrypt(EVP_aes_256_gcm(), key, iv, plain, &tag);
    return iv + cipherText + tag;
}

// Decoded bytes of the older scheme.
inline QByteArray olderScheme(const QByteArray& plain, const QByteArray& key,
                              const QByteArray& iv = kFallbackIv)
{
    return encrypt(EVP_aes_256_cbc(), key.leftJustified(32, '\0', true), iv, plain);
}

// Base64 in lines of lineLength characters ending in lineEnd (0: one line).
inline QByteArray base64Text(const QByteArray& bytes, int lineLength = 0, const QByteArray& lineEnd = "\n")
{
    const QByteArray text = bytes.toBase64();
    if (lineLength == 0)
        return text;
    QByteArray lines;
    lines.reserve(text.size() + (text.size() / lineLength + 1) * lineEnd.size());
    for (int i = 0; i < text.size(); i += lineLength) {
        lines.append(text.constData() + i, qMin(lineLength, text.size() - i));
        lines.append(lineEnd);
    }
    return lines;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline bool runProgram(const QString& program, const QStringList& args, const QString& workDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.start(program, args);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Encrypts a file as recorders do, with the given key derivation digest ("md5" or "sha256").
inline bool opensslDes3(const QString& in, const QString& out, const QByteArray& passPhrase,
                        const QString& digest = QStringLiteral("sha256"))
{
    return runProgram(QStringLiteral("openssl"), {QStringLiteral("des3"), QStringLiteral("-md"), digest,
                                                  QStringLiteral("-k"), QString::fromLatin1(passPhrase),
                                                  QStringLiteral("-in"), in, QStringLiteral("-out"), out});
}

// A recorder configuration tree packed with "tar czf" and encrypted with "openssl des3", written as
// folder/nvr_config.bin. Empty on failure.
inline QString makeNvrArchive(const QString& folder, const QString& digest = QStringLiteral("sha256"),
                              const QByteArray& passPhrase = kNvrPassPhrase)
{
    QTemporaryDir tree;
    writeBytes(tree.filePath(QStringLiteral("etc/network.conf")), "ip=198.18.0.30\n");
    writeBytes(tree.filePath(QStringLiteral("etc/users/admin.conf")), "level=1\n");
    QFile::link(QStringLiteral("network.conf"), tree.filePath(QStringLiteral("etc/current.conf")));
    QTemporaryDir work;
    const QString tarball = work.filePath(QStringLiteral("config.tgz"));
    const QString encrypted = folder + QStringLiteral("/nvr_config.bin");
    if (!runProgram(QStringLiteral("tar"), {QStringLiteral("czf"), tarball, QStringLiteral("etc")},
                    tree.path()) ||
        !opensslDes3(tarball, encrypted, passPhrase, digest))
        return {};
    return encrypted;
}

} // namespace DecryptFixtures
