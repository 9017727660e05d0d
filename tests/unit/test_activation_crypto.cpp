#include "discovery/codec/ActivationCrypto.h"

#include <gtest/gtest.h>

using namespace ActivationCrypto;

TEST(ActivationCrypto, PasswordTravelsProtectedByTheDevicesKeyText)
{
    const auto keys = KeyPair::generate();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->modulusBytes(), 128);
    const QByteArray pem = keys->publicKeyPem();
    EXPECT_TRUE(pem.startsWith("-----BEGIN PUBLIC KEY-----"));

    // Device side: a random key text encrypted to the tool's key.
    const QByteArray keyText = "0123456789abcdef0123456789ABCDEF";
    const QByteArray challenge = encryptChallenge(pem, keyText);
    ASSERT_FALSE(challenge.isEmpty());

    const auto decrypted = keys->decryptChallenge(challenge);
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(*decrypted, keyText);

    const QByteArray protectedPassword = protect(*decrypted, "Secret-123", defaultIv());
    ASSERT_FALSE(protectedPassword.isEmpty());
    EXPECT_FALSE(QByteArray::fromBase64(protectedPassword).contains("Secret-123"));
    EXPECT_EQ(unprotect(keyText, protectedPassword, defaultIv()), QByteArray("Secret-123"));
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
    EXPECT_FALSE(keys->decryptChallenge(QByteArray(200, 'A')).has_value());
    EXPECT_FALSE(keys->decryptChallenge("not base64 at all").has_value());
    EXPECT_FALSE(keys->decryptChallenge(QByteArray()).has_value());

    const auto otherKeys = KeyPair::generate();
    ASSERT_TRUE(otherKeys);
    EXPECT_FALSE(otherKeys->decryptChallenge(encryptChallenge(pem, "key")).has_value());

    EXPECT_TRUE(protect(QByteArray(33, 'k'), "pw", defaultIv()).isEmpty());
    EXPECT_TRUE(protect("key", "pw", "short iv").isEmpty());
    EXPECT_TRUE(encryptChallenge("not a key", "key").isEmpty());
}
