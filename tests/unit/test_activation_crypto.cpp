/*
 * Checks the activation exchange. A tool-side RSA key pair receives a device's key text as an
 * encrypted challenge, and protect and unprotect then encrypt the password under the recovered key
 * text. Round trips through the library's own functions cover the normal flow and the refusals.
 * The openssl command line acts as an independent peer on each side, so passing those tests shows
 * the wire format matches openssl and is not merely self-consistent.
 */
#include "discovery/codec/ActivationCrypto.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ActivationCrypto;

TEST(ActivationCrypto, PasswordTravelsProtectedByTheDevicesKeyText)
{
    const auto keys = KeyPair::generate();
    ASSERT_TRUE(keys);
    // A 128-byte modulus is a 1024-bit key; the openssl tests below expect challenges of exactly
    // this length.
    EXPECT_EQ(keys->modulusBytes(), 128);
    const QByteArray pem = keys->publicKeyPem();
    EXPECT_TRUE(pem.startsWith("-----BEGIN PUBLIC KEY-----"));

    // Device side: a random key text encrypted to the tool's key.
    const QByteArray keyText = "0123456789abcdef0123456789ABCDEF";
    // encryptChallenge returns Base64 text, which decryptChallenge takes directly; a later test
    // decodes it with fromBase64 to hand openssl the raw 128 bytes.
    const QByteArray challenge = encryptChallenge(pem, keyText);
    ASSERT_FALSE(challenge.isEmpty());

    const auto decrypted = keys->decryptChallenge(challenge);
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(*decrypted, keyText);

    const QByteArray protectedPassword = protect(*decrypted, "Secret-123", defaultIv());
    ASSERT_FALSE(protectedPassword.isEmpty());
    // The result is Base64, so decoding it and still not finding the password shows it was
    // encrypted, not merely encoded.
    EXPECT_FALSE(QByteArray::fromBase64(protectedPassword).contains("Secret-123"));
    EXPECT_EQ(unprotect(keyText, protectedPassword, defaultIv()), QByteArray("Secret-123"));
    // A wrong key text is expected to yield no value at all, not some garbage bytes.
    EXPECT_FALSE(unprotect("another key text", protectedPassword, defaultIv()).has_value());
}

// Some devices encrypt the key text as a C string, terminator included: 32 characters and a NUL are the
// 32-character key text; any other 33rd byte still does not fit.
TEST(ActivationCrypto, KeyTextWithItsTerminatorIsTheKeyText)
{
    const auto keys = KeyPair::generate();
    ASSERT_TRUE(keys);
    const QByteArray pem = keys->publicKeyPem();
    const QByteArray keyText(32, 'k');
    // 33 bytes: the 32 'k' characters plus a trailing NUL, which is expected to come back
    // stripped. tooLong below swaps the NUL for a 33rd 'k' and must be refused.
    const QByteArray withTerminator = QByteArray(keyText).append('\0');
    const auto decrypted = keys->decryptChallenge(encryptChallenge(pem, withTerminator));
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, keyText);
    const QByteArray tooLong = QByteArray(keyText).append('k');
    EXPECT_FALSE(keys->decryptChallenge(encryptChallenge(pem, tooLong)).has_value());
}

TEST(ActivationCrypto, RefusesKeyTextsThatDoNotFitOrDoNotDecrypt)
{
    const auto keys = KeyPair::generate();
    ASSERT_TRUE(keys);
    const QByteArray pem = keys->publicKeyPem();
    EXPECT_FALSE(keys->decryptChallenge(encryptChallenge(pem, QByteArray(33, 'k'))).has_value());
    EXPECT_TRUE(keys->decryptChallenge(encryptChallenge(pem, QByteArray(32, 'k'))).has_value());
    // 200 'A' characters are valid Base64 but decode to 150 zero bytes, not one 128-byte block for
    // this key.
    EXPECT_FALSE(keys->decryptChallenge(QByteArray(200, 'A')).has_value());
    EXPECT_FALSE(keys->decryptChallenge("not base64 at all").has_value());
    EXPECT_FALSE(keys->decryptChallenge(QByteArray()).has_value());

    const auto otherKeys = KeyPair::generate();
    ASSERT_TRUE(otherKeys);
    // A challenge made for the first key pair must not open with a second, freshly generated pair.
    EXPECT_FALSE(otherKeys->decryptChallenge(encryptChallenge(pem, "key")).has_value());

    // protect gives empty output for a key text over 32 bytes and for an IV that is not 16 bytes
    // ("short iv" is 8).
    EXPECT_TRUE(protect(QByteArray(33, 'k'), "pw", defaultIv()).isEmpty());
    EXPECT_TRUE(protect("key", "pw", "short iv").isEmpty());
    EXPECT_TRUE(encryptChallenge("not a key", "key").isEmpty());
}

namespace {

// The openssl command line as the independent peer: output of `openssl args...` fed with input.
QByteArray openssl(const QStringList& args, const QByteArray& input = QByteArray())
{
    // Returns an empty array if openssl cannot start, exits non-zero or crashes. Callers then see
    // a missing or failing openssl as an empty or mismatched result.
    QProcess process;
    process.start(QStringLiteral("openssl"), args);
    if (!process.waitForStarted())
        return QByteArray();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// Pins pkeyutl to PKCS#1 v1.5 padding, the padding both openssl tests expect the library to use.
const QStringList kPkcs1 = {QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:pkcs1")};

} // namespace

// What a device sends: the key text encrypted by openssl to the tool's public key.
TEST(ActivationCrypto, DecryptsAChallengeMadeByOpenssl)
{
    const auto keys = KeyPair::generate();
    ASSERT_TRUE(keys);
    QTemporaryDir dir;
    const QString publicKey = dir.filePath(QStringLiteral("public.pem"));
    ASSERT_TRUE(TestSupport::writeFile(publicKey, keys->publicKeyPem()));
    // A full 32-character key text and a one-byte one are both sent, so shorter key texts must be
    // accepted too.
    for (const QByteArray& keyText : {QByteArray("0123456789abcdef0123456789ABCDEF"), QByteArray("k")}) {
        const QByteArray challenge =
            openssl(QStringList{QStringLiteral("pkeyutl"), QStringLiteral("-encrypt"),
                                QStringLiteral("-pubin"), QStringLiteral("-inkey"), publicKey} +
                        kPkcs1,
                    keyText);
        // openssl writes one raw 128-byte block; the library is given its Base64 form, the same
        // shape encryptChallenge produces.
        ASSERT_EQ(challenge.size(), 128);
        EXPECT_EQ(keys->decryptChallenge(challenge.toBase64()), keyText);
    }
}

// The simulator's side of the same step, read back by openssl with a key the program never saw.
TEST(ActivationCrypto, ChallengeOfTheDeviceSideOpensWithOpenssl)
{
    QTemporaryDir dir;
    const QString privateKey = dir.filePath(QStringLiteral("private.pem"));
    // openssl makes the key pair, so the library must encrypt to a public key it did not generate.
    const QByteArray privatePem =
        openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:1024")});
    ASSERT_TRUE(TestSupport::writeFile(privateKey, privatePem));
    const QByteArray publicPem = openssl({QStringLiteral("pkey"), QStringLiteral("-pubout")}, privatePem);
    ASSERT_TRUE(publicPem.startsWith("-----BEGIN PUBLIC KEY-----"));
    const QByteArray keyText = "fedcba9876543210FEDCBA9876543210";
    const QByteArray challenge = QByteArray::fromBase64(encryptChallenge(publicPem, keyText));
    ASSERT_EQ(challenge.size(), 128);
    EXPECT_EQ(openssl(QStringList{QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"),
                                  QStringLiteral("-inkey"), privateKey} +
                          kPkcs1,
                      challenge),
              keyText);
}

// The protected password: AES-256-CBC of key text + password, the key text zero-filled to 32 bytes as
// the key, the fixed vector as IV, standard padding, Base64.
TEST(ActivationCrypto, ProtectedPasswordMatchesOpensslEnc)
{
    struct Case
    {
        QByteArray keyText;
        QByteArray password;
    };
    const Case cases[] = {
        {"0123456789abcdef0123456789ABCDEF", "Secret-123"},
        {"short key text", "Admin12345"},
        // 16 + 16 bytes: a whole block of padding follows.
        {"0123456789abcdef", "ABCDEFGHIJKLMNOP"},
    };
    // Plain text is key text then password: 32+10, 14+10 and 16+16 bytes, padded up to 48, 32 and
    // 48 bytes of cipher text.
    for (const Case& c : cases) {
        QByteArray keyField = c.keyText;
        // Zero-fills the key text to the 32-byte AES-256 key. For example, the 14-byte "short key
        // text" gets 18 NULs; openssl -K then takes the key as hex.
        keyField.append(32 - keyField.size(), '\0');
        // -A keeps the Base64 on one line and trimmed() drops the trailing newline, so the text
        // compares byte for byte with protect's output.
        const QByteArray expected =
            openssl({QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                     QString::fromLatin1(keyField.toHex()), QStringLiteral("-iv"),
                     QStringLiteral("4b344639513257374d315a3852335436"), QStringLiteral("-base64"),
                     QStringLiteral("-A")},
                    c.keyText + c.password)
                .trimmed();
        ASSERT_FALSE(expected.isEmpty()) << c.keyText.constData();
        EXPECT_EQ(protect(c.keyText, c.password, defaultIv()), expected) << c.keyText.constData();
    }
}
