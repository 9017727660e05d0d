#pragma once

#include "configfile/DecryptResult.h"
#include "configfile/DecryptSettings.h"

#include <QByteArray>
#include <QString>

// Decrypts the Base64 text files that cameras export (configuration and diagnose information).
// Two schemes exist: the current one (PBKDF2-HMAC-SHA256 key, AES-256-GCM with a 12-byte IV in front
// and a 16-byte tag behind) and, for older firmware, AES-256-CBC keyed directly by the password.
class ConfigTextDecryptor
{
public:
    // Largest input file: exports are far smaller, and larger files are refused.
    static constexpr qint64 kMaxFileBytes = 5 * 1024 * 1024;
    static constexpr int kKeyBytes = 32;

    explicit ConfigTextDecryptor(DecryptSettings settings = DecryptSettings::load());

    // The 32-byte key of the current scheme.
    QByteArray deriveKey(const QByteArray& password) const;

    // Current scheme only: the plain length (out holds the plain bytes), or -1.
    int decryptGcm(const QByteArray& data, const QByteArray& password, QByteArray& out) const;

    // Decodes the text and tries the current scheme, then the older one. Returns the plain length,
    // -2 when the password is wrong, -1 when the text is no encrypted export at all.
    int decryptText(const QByteArray& text, const QByteArray& password, QByteArray& out) const;

    // Decrypts the file at path into outputPathFor(path): 0, -2 for a wrong password or -1 for any
    // other failure, in which case nothing is written and *error (when given) says why.
    int decryptFile(const QString& path, const QByteArray& password, QString* error = nullptr) const;

    // Removes every "\r\n", then every remaining "\n" (a lone "\r" stays), as the devices' reader does.
    static void removeLineBreaks(QByteArray& text);

    // "Decryption_<complete base name>.txt" in the folder of the input.
    static QString outputPathFor(const QString& inputPath);

    // The key of the older scheme: the password cut to 63 bytes, every ">" written as "%3E", zero
    // filled; the first 32 bytes of that.
    static QByteArray fallbackKey(const QByteArray& password);

private:
    enum class FallbackOutcome
    {
        Decrypted,
        BadPadding,
        Failed
    };
    FallbackOutcome decryptFallback(const QByteArray& data, const QByteArray& password,
                                    QByteArray& out) const;

    DecryptSettings m_settings;
};
