/*
 * These tests check how exported device configurations are decrypted. They cover the lenient
 * base64 decoding, the removal of line breaks, both encryption schemes and their password rules,
 * and telling a wrong password from a damaged file. They also cover the size limit, output file
 * safety, reading settings from config.cfg, and the exit codes of "kestrix-cli decrypt".
 * DecryptFixtures builds the encrypted inputs, and quickSettings lowers the key iteration count so
 * most cases run fast. A successful decryption writes "Decryption_" plus the input name with its
 * last suffix replaced by ".txt" next to the input, and every failure must leave no such file.
 */
#include "configfile/ConfigBase64.h"
#include "configfile/ConfigFileDecryption.h"
#include "configfile/ConfigTextDecryptor.h"
#include "configfile/DecryptSettings.h"
#include "support/DecryptFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DecryptFixtures;

namespace {

// Quick settings for most cases; the format's own 600000 rounds are covered once.
DecryptSettings quickSettings()
{
    // Only the iteration count changes; salt, IV and pass phrases keep their defaults, so the
    // fixture keys must be derived with the same iteration count to match.
    DecryptSettings settings;
    settings.keyIterations = kQuickRounds;
    return settings;
}

// A failed decryption must leave no output behind, so tests assert this list is empty.
QStringList outputsIn(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("Decryption_*")}, QDir::Files);
}

// The plain text that most cases encrypt and then expect back byte for byte.
const QByteArray kPlain = QByteArrayLiteral("[Network]\nIP=198.18.0.20\nMask=255.255.0.0\n");

} // namespace

TEST(ConfigBase64, DecodesTheWayTheDevicesRead)
{
    struct Case
    {
        QByteArray text;
        QByteArray bytes;
        bool wellFormed;
    };
    // A malformed text still yields bytes: decoding carries on past bad characters, and wellFormed
    // reports the fault separately.
    const Case cases[] = {
        {"QUJD", "ABC", true},
        {"QUI=", "AB", true},
        {"QQ==", "A", true},
        {"QQ=A", "A", true},             // "=" in the third place ends the text
        {"QUI=QUJD", "AB", true},        // nothing after the first padding counts
        {"QUJDQQ", "ABCA", false},       // an unpadded last group: devices always pad
        {"QUJDQ", "ABC", false},         // a lone last character gives no byte
        {"Q!JD", "\x4f\xf2\x43", false}, // outside the alphabet: 255, its bits as they fall
        {"=QJD", "\xfd\x02\x43", false}, // "=" in the first place is just outside the alphabet
        {"QU\rD", "\x41\x7f\xc3", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        const ConfigBase64 decoded = decodeConfigBase64(c.text);
        // Comparing in hex makes a mismatch in binary bytes print readably.
        EXPECT_EQ(decoded.bytes.toHex(), c.bytes.toHex()) << c.text.constData();
        EXPECT_EQ(decoded.wellFormed, c.wellFormed) << c.text.constData();
    }
}

TEST(ConfigTextDecryption, LineBreakRemovalMatchesTwoReplacements)
{
    // Order matters: "\n\r\n\r" loses "\r\n" first to give "\n\r", then the "\n" to give "\r". A
    // lone "\r", as in "x\r", always stays.
    for (const QByteArray& text : {QByteArray("ab\r\ncd\nef"), QByteArray("\r\r\n\n"), QByteArray("x\r"),
                                   QByteArray("\n\r\n\r"), QByteArray("a\rb\r\r\n"), QByteArray()}) {
        QByteArray expected = text;
        expected.replace("\r\n", "");
        expected.replace('\n', "");
        QByteArray actual = text;
        ConfigTextDecryptor::removeLineBreaks(actual);
        EXPECT_EQ(actual, expected) << text.toHex().constData();
    }
}

TEST(ConfigTextDecryption, CurrentSchemeOnOneOrManyLines)
{
    const QByteArray data = currentScheme(kPlain, pbkdf2Key("secret"));
    // The same data wrapped four ways: one line, 64 columns with LF, 76 with CRLF, and 7 with CRLF
    // plus trailing blank lines. Each layout must decrypt to kPlain.
    const QByteArray layouts[] = {base64Text(data), base64Text(data, 64, "\n"), base64Text(data, 76, "\r\n"),
                                  base64Text(data, 7, "\r\n") + "\n\n"};
    for (const QByteArray& text : layouts) {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("cfg.tar.enc"));
        ASSERT_TRUE(TestSupport::writeFile(input, text));
        EXPECT_EQ(ConfigTextDecryptor(quickSettings()).decryptFile(input, "secret"), DecryptOk);
        // Only the last suffix is replaced, so cfg.tar.enc becomes Decryption_cfg.tar.txt.
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Decryption_cfg.tar.txt"))), kPlain);
    }
}

TEST(ConfigTextDecryption, DefaultsAreTheDeviceFormat)
{
    // Default settings mean the full 600000 rounds, so this is the one case that pays for real key
    // derivation.
    const ConfigTextDecryptor decryptor{DecryptSettings{}};
    QByteArray out;
    const QByteArray current = currentScheme(kPlain, pbkdf2Key("secret", kSalt, 600000));
    // On success decryptText returns the plain text length; errors are the negative-free Decrypt
    // codes compared elsewhere.
    EXPECT_EQ(decryptor.decryptText(base64Text(current), "secret", out), kPlain.size());
    EXPECT_EQ(out, kPlain);
    const QByteArray older = olderScheme(kPlain, "secret");
    EXPECT_EQ(decryptor.decryptText(base64Text(older), "secret", out), kPlain.size());
    EXPECT_EQ(out, kPlain);
}

TEST(ConfigTextDecryption, PasswordRulesOfTheTwoSchemes)
{
    const QByteArray long70 = QByteArray("0123456789").repeated(7);
    struct Case
    {
        const char* what;
        QByteArray decoded;
        QByteArray password;
        int expected;
    };
    // The older scheme expects '>' in the key as %3E, so a file made with the encoded form opens
    // with "a>b>c" typed, while one made with the raw form does not. The current scheme uses the
    // password as typed and whole, even at 70 characters. The older scheme uses only the first 32
    // characters.
    const Case cases[] = {
        {"older scheme, '>' as %3E", olderScheme(kPlain, "a%3Eb%3Ec"), "a>b>c", int(kPlain.size())},
        {"older scheme, '>' as typed", olderScheme(kPlain, "a>b>c"), "a>b>c", DecryptWrongPassword},
        {"current scheme, '>' as typed", currentScheme(kPlain, pbkdf2Key("a>b>c")), "a>b>c",
         int(kPlain.size())},
        {"current scheme, 70 characters whole", currentScheme(kPlain, pbkdf2Key(long70)), long70,
         int(kPlain.size())},
        {"current scheme, not cut at 63", currentScheme(kPlain, pbkdf2Key(long70.left(63))), long70,
         DecryptWrongPassword},
        {"older scheme, 70 characters cut", olderScheme(kPlain, long70.left(32)), long70, int(kPlain.size())},
    };
    for (const Case& c : cases) {
        QByteArray out;
        EXPECT_EQ(ConfigTextDecryptor(quickSettings()).decryptText(base64Text(c.decoded), c.password, out),
                  c.expected)
            << c.what;
        // A positive expectation is the plain text length, and only then is there output to
        // compare.
        if (c.expected > 0)
            EXPECT_EQ(out, kPlain) << c.what;
    }
}

// A wrong password must read as such whatever the length of the file: the older scheme's padding
// check alone would call a current-scheme file "damaged" whenever its length is no block multiple.
TEST(ConfigTextDecryption, WrongPasswordWhateverTheLength)
{
    struct Case
    {
        const char* what;
        QByteArray decoded;
    };
    // An empty plain text gives 28 bytes of IV and tag, so "abcd" makes 32 bytes, a whole number
    // of AES blocks, and "abcde" makes 33. Each length must still be reported as a wrong password.
    const Case cases[] = {
        {"current scheme, 32 bytes", currentScheme("abcd", pbkdf2Key("right"))},
        {"current scheme, 33 bytes", currentScheme("abcde", pbkdf2Key("right"))},
        {"current scheme, long", currentScheme(kPlain.repeated(50), pbkdf2Key("right"))},
        {"older scheme", olderScheme(kPlain, "right")},
        {"older scheme, one block", olderScheme("short", "right")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("config.bin"));
        ASSERT_TRUE(TestSupport::writeFile(input, base64Text(c.decoded, 76, "\r\n")));
        QString error;
        EXPECT_EQ(ConfigTextDecryptor(quickSettings()).decryptFile(input, "wrong", &error),
                  DecryptWrongPassword)
            << c.what;
        // A wrong password must not leave even a partial output file.
        EXPECT_TRUE(outputsIn(dir.path()).isEmpty()) << c.what;
    }
}

TEST(ConfigTextDecryption, ShortDataGoesToTheOlderScheme)
{
    // A genuine message of the current scheme with an empty plain text is exactly 28 bytes: IV and tag.
    // With no plain text and no additional data the GCM tag is the GMAC of nothing, which the openssl
    // program computes; so is the key.
    const QByteArray iv = QByteArrayLiteral("twelve-bytes");
    QProcess kdf;
    kdf.start(QStringLiteral("openssl"),
              {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"),
               QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"),
               QStringLiteral("pass:secret"), QStringLiteral("-kdfopt"),
               QStringLiteral("salt:") + QString::fromLatin1(kSalt), QStringLiteral("-kdfopt"),
               QStringLiteral("iter:%1").arg(kQuickRounds), QStringLiteral("PBKDF2")});
    ASSERT_TRUE(kdf.waitForFinished(30000));
    // The openssl kdf command prints the key as colon-separated hex; without the colons, 64 hex
    // characters are the 32-byte AES-256 key.
    const QByteArray keyHex = kdf.readAllStandardOutput().trimmed().replace(':', "");
    ASSERT_EQ(keyHex.size(), 64);
    QProcess gmac;
    gmac.start(QStringLiteral("openssl"),
               {QStringLiteral("mac"), QStringLiteral("-cipher"), QStringLiteral("AES-256-GCM"),
                QStringLiteral("-macopt"), QStringLiteral("hexkey:") + QString::fromLatin1(keyHex),
                QStringLiteral("-macopt"), QStringLiteral("hexiv:") + QString::fromLatin1(iv.toHex()),
                QStringLiteral("GMAC")});
    // Closing standard input hands the mac command an empty message, so it computes the tag of
    // nothing and exits.
    gmac.closeWriteChannel();
    ASSERT_TRUE(gmac.waitForFinished(30000));
    const QByteArray tag = QByteArray::fromHex(gmac.readAllStandardOutput().trimmed());
    ASSERT_EQ(tag.size(), 16);
    const QByteArray decoded28 = iv + tag;

    // The message is sound: libcrypto accepts its tag under that key.
    QByteArray empty;
    // Encrypting nothing yields no cipher text, and the tag libcrypto writes into empty must equal
    // the one openssl printed.
    EXPECT_EQ(encrypt(EVP_aes_256_gcm(), QByteArray::fromHex(keyHex), iv, {}, &empty), QByteArray());
    EXPECT_EQ(empty, tag);

    const ConfigTextDecryptor decryptor(quickSettings());
    QByteArray out;
    // A valid 28-byte message with an empty plain text is still refused by the GCM path.
    EXPECT_EQ(decryptor.decryptGcm(decoded28, "secret", out), DecryptFailed);
    // 28 bytes are no whole number of AES blocks either: no password can open this.
    EXPECT_EQ(decryptor.decryptText(base64Text(decoded28), "secret", out), DecryptFailed);

    const QByteArray oneBlock = olderScheme("fifteen bytes..", "secret");
    ASSERT_EQ(oneBlock.size(), 16);
    // Fifteen bytes pad to one 16-byte block, and the older scheme returns the unpadded length of
    // 15.
    EXPECT_EQ(decryptor.decryptText(base64Text(oneBlock), "secret", out), 15);
    EXPECT_EQ(out, QByteArray("fifteen bytes.."));
}

// The older scheme cannot tell a wrong key from a right one by itself; what it yields from a wrong key
// is noise, while devices export text.
TEST(ConfigTextDecryption, OlderSchemeOutputThatIsNoTextMeansAWrongPassword)
{
    struct Case
    {
        const char* what;
        QByteArray plain;
        int result;
    };
    const Case cases[] = {
        {"UTF-8 text",
         QByteArrayLiteral("[Name]\nCamera=Gr\xC3\xBC\xC3\x9F"
                           "e\n"),
         DecryptOk},
        {"invalid UTF-8", QByteArrayLiteral("\xFF\xFE\x80\x81 noise"), DecryptWrongPassword},
        {"cut UTF-8 sequence", QByteArrayLiteral("ends in half a character \xC3"), DecryptWrongPassword},
        {"NUL byte", QByteArray("before\0after", 12), DecryptWrongPassword},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("old.cfg"));
        ASSERT_TRUE(TestSupport::writeFile(input, base64Text(olderScheme(c.plain, "right"), 76)));
        EXPECT_EQ(ConfigTextDecryptor(quickSettings()).decryptFile(input, "right"), c.result) << c.what;
        if (c.result == DecryptOk)
            EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Decryption_old.txt"))), c.plain) << c.what;
        else
            EXPECT_TRUE(outputsIn(dir.path()).isEmpty()) << c.what;
    }
}

// The output folder may be shared: a link planted at the output name must not choose which file the
// decryption replaces.
TEST(ConfigTextDecryption, PlantedLinkAtTheOutputNameIsNotFollowed)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    ASSERT_TRUE(TestSupport::writeFile(victim, "someone else's file\n"));
    const QString input = dir.filePath(QStringLiteral("good.cfg"));
    ASSERT_TRUE(TestSupport::writeFile(input, base64Text(currentScheme(kPlain, pbkdf2Key("secret")), 76)));
    const QString output = dir.filePath(QStringLiteral("Decryption_good.txt"));
    // The link at the output name points into another folder before decryption runs.
    ASSERT_TRUE(QFile::link(victim, output));

    ASSERT_EQ(ConfigTextDecryptor(quickSettings()).decryptFile(input, "secret"), DecryptOk);
    // The victim keeps its content, the output becomes a regular file holding kPlain, and the
    // folder holds only these two entries, hidden ones included, so no temporary file is left
    // behind.
    EXPECT_EQ(readAll(victim), "someone else's file\n");
    EXPECT_FALSE(QFileInfo(output).isSymLink());
    EXPECT_EQ(readAll(output), kPlain);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("Decryption_good.txt"), QStringLiteral("good.cfg")}));
}

TEST(ConfigTextDecryption, DamagedOrForeignFilesFailAndWriteNothing)
{
    const QByteArray valid = base64Text(currentScheme(kPlain, pbkdf2Key("secret")));
    // 4.5 MiB of plain text make a file of about 6 MiB.
    const QByteArray large =
        base64Text(currentScheme(QByteArray(4718592, 'p'), pbkdf2Key("secret")), 76, "\n");
    ASSERT_GT(large.size(), ConfigTextDecryptor::kMaxFileBytes);
    struct Case
    {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {
        {"plain text", "this file was never encrypted, see?\n"},
        {"binary", QByteArray::fromHex("00ff10e0c3a8b1d2e3f40000ffff7f80aabbccddeeff0011")},
        {"cut inside a group", valid.left(valid.size() / 8 * 4 + 2)},
        {"empty", ""},
        {"6 MiB, above the limit", large},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("config.bin"));
        ASSERT_TRUE(TestSupport::writeFile(input, c.content));
        QString error;
        EXPECT_EQ(ConfigTextDecryptor(quickSettings()).decryptFile(input, "secret", &error), DecryptFailed)
            << c.what;
        // Every failure must also explain itself through the error text.
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(outputsIn(dir.path()).isEmpty()) << c.what;
    }

    QTemporaryDir dir;
    // A missing path and a path that is a directory both fail too.
    EXPECT_EQ(
        ConfigTextDecryptor(quickSettings()).decryptFile(dir.filePath(QStringLiteral("missing")), "secret"),
        DecryptFailed);
    EXPECT_EQ(ConfigTextDecryptor(quickSettings()).decryptFile(dir.path(), "secret"), DecryptFailed);
}

TEST(ConfigTextDecryption, FileOfExactlyTheLimitDecrypts)
{
    const QByteArray plain(3 * 1024 * 1024, 'q');
    QByteArray text = base64Text(currentScheme(plain, pbkdf2Key("secret")), 76, "\r\n");
    ASSERT_LT(text.size(), ConfigTextDecryptor::kMaxFileBytes);
    // Line feeds pad the text up to exactly kMaxFileBytes, which shows the limit is inclusive;
    // they are dropped with the other line breaks, so the plain text is unchanged.
    text += QByteArray(int(ConfigTextDecryptor::kMaxFileBytes) - text.size(), '\n');
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("big.cfg"));
    ASSERT_TRUE(TestSupport::writeFile(input, text));
    EXPECT_EQ(ConfigTextDecryptor(quickSettings()).decryptFile(input, "secret"), DecryptOk);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Decryption_big.txt"))), plain);
}

TEST(DecryptSettings, ReadFromConfigCfgWithDefaultsForMissingOrUnusableValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    // With no file at the path, every field takes its default.
    const DecryptSettings defaults = DecryptSettings::loadFrom(path);
    EXPECT_EQ(defaults.salt, QByteArray("ZV_EXPORT_CONFIG_SALT_7391"));
    EXPECT_EQ(defaults.fallbackIv, QByteArray("K4F9Q2W7M1Z8R3T6"));
    EXPECT_EQ(defaults.nvrArchivePassPhrase, QByteArray("19870315"));
    EXPECT_EQ(defaults.diagnosePassPhrase, QByteArray("qv5218"));
    EXPECT_EQ(defaults.keyIterations, 600000);

    // Values from [Decryption] are used only when they are usable: the salt and diagnose pass
    // phrase are taken, while a FallbackIV shorter than the 16-byte default, KeyIterations of 0
    // and an empty NvrArchivePassPhrase each fall back to the default.
    ASSERT_TRUE(TestSupport::writeFile(path, "[Main]\nWidth=1440\n[Decryption]\nSalt=OTHER_SALT\n"
                                             "FallbackIV=too short\nDiagnosePassPhrase=diag-7\n"
                                             "KeyIterations=0\nNvrArchivePassPhrase=\n"));
    const DecryptSettings read = DecryptSettings::loadFrom(path);
    EXPECT_EQ(read.salt, QByteArray("OTHER_SALT"));
    EXPECT_EQ(read.diagnosePassPhrase, QByteArray("diag-7"));
    EXPECT_EQ(read.fallbackIv, defaults.fallbackIv);
    EXPECT_EQ(read.keyIterations, defaults.keyIterations);
    EXPECT_EQ(read.nvrArchivePassPhrase, defaults.nvrArchivePassPhrase);
}

TEST(ConfigFileDecryption, DiagnoseTypesUseTheConfiguredPassPhrase)
{
    DecryptSettings settings = quickSettings();
    settings.diagnosePassPhrase = "diag-7";
    settings.salt = "OTHER_SALT";
    const QByteArray text = base64Text(currentScheme(kPlain, pbkdf2Key("diag-7", "OTHER_SALT")), 76);
    for (const ConfigFileType type : {ConfigFileType::IpcDiagnose, ConfigFileType::NvrDiagnose}) {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("diag.dat"));
        ASSERT_TRUE(TestSupport::writeFile(input, text));
        // Diagnose types decrypt with the configured diagnose pass phrase and salt, ignoring the
        // password passed in.
        const DecryptResult result = decryptConfigFile(type, input, "ignored", settings);
        EXPECT_EQ(result.code, DecryptOk);
        EXPECT_EQ(result.outputPath, dir.filePath(QStringLiteral("Decryption_diag.txt")));
        EXPECT_EQ(readAll(result.outputPath), kPlain);
    }
    // IpcConfig asks the user for a password; NvrConfig does not.
    EXPECT_TRUE(typeNeedsPassword(ConfigFileType::IpcConfig));
    EXPECT_FALSE(typeNeedsPassword(ConfigFileType::NvrConfig));
}

namespace {

// Runs "kestrix-cli decrypt" with its settings folder at home and input on standard input.
TestSupport::ProgramRun runDecryptCli(const QStringList& args, const QByteArray& input, const QString& home)
{
    return TestSupport::runProgram(QStringLiteral("kestrix-cli"),
                                   QStringList{QStringLiteral("decrypt")} + args, input, home);
}

} // namespace

TEST(DecryptCli, ExitCodesAndPasswordFromStandardInput)
{
    QTemporaryDir home;
    ASSERT_TRUE(
        TestSupport::writeFile(home.filePath(QStringLiteral("config.cfg")),
                               "[Decryption]\nKeyIterations=" + QByteArray::number(kQuickRounds) + "\n"));
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("camera.cfg"));
    const QString diagnose = dir.filePath(QStringLiteral("diagnose.dat"));
    const QString damaged = dir.filePath(QStringLiteral("damaged.cfg"));
    ASSERT_TRUE(TestSupport::writeFile(config, base64Text(currentScheme(kPlain, pbkdf2Key("secret")), 76)));
    // This file uses the default diagnose pass phrase, so type 1 opens it with nothing on standard
    // input.
    ASSERT_TRUE(TestSupport::writeFile(diagnose, base64Text(currentScheme(kPlain, pbkdf2Key("qv5218")), 76)));
    ASSERT_TRUE(TestSupport::writeFile(damaged, "not an export\n"));
    const QString older = dir.filePath(QStringLiteral("older.cfg"));
    ASSERT_TRUE(TestSupport::writeFile(older, base64Text(olderScheme(kPlain, "secret"), 76)));
    const QString type = QStringLiteral("--type");

    struct Case
    {
        const char* what;
        QStringList args;
        QByteArray input;
        int exitCode;
        QString written;
    };
    // Exit codes: 0 success, 3 wrong password, 1 any other failure, including an empty or
    // NUL-holding password and a damaged or missing file, and 2 a usage error. Type 3 with a
    // missing file exits 1, so 3 is a valid type and 4 is the first out of range. A password given
    // as an argument is refused as usage.
    const Case cases[] = {
        {"right password",
         {config, type, QStringLiteral("0")},
         "secret\n",
         0,
         dir.filePath(QStringLiteral("Decryption_camera.txt"))},
        {"wrong password", {config, type, QStringLiteral("0")}, "nope\n", 3, {}},
        {"empty password", {config, type, QStringLiteral("0")}, "\n", 1, {}},
        // The older scheme's key is zero filled: a password cut at a NUL byte would open the file.
        {"password with a NUL byte",
         {older, type, QStringLiteral("0")},
         QByteArray("secret\0cd\n", 10),
         1,
         {}},
        {"password ending in a NUL byte",
         {older, type, QStringLiteral("0")},
         QByteArray("secret\0\n", 8),
         1,
         {}},
        {"damaged file", {damaged, type, QStringLiteral("0")}, "secret\n", 1, {}},
        {"diagnose file, no password",
         {type, QStringLiteral("1"), diagnose},
         {},
         0,
         dir.filePath(QStringLiteral("Decryption_diagnose.txt"))},
        {"missing file", {dir.filePath(QStringLiteral("none")), type, QStringLiteral("3")}, {}, 1, {}},
        {"no type", {config}, "secret\n", 2, {}},
        {"type out of range", {config, type, QStringLiteral("4")}, "secret\n", 2, {}},
        {"no file", {type, QStringLiteral("0")}, "secret\n", 2, {}},
        {"password as an argument",
         {config, type, QStringLiteral("0"), QStringLiteral("--password"), "secret"},
         {},
         2,
         {}},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = runDecryptCli(c.args, c.input, home.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        if (!c.written.isEmpty()) {
            // On success standard output is exactly the output path and a newline.
            EXPECT_EQ(run.out, c.written.toUtf8() + '\n') << c.what;
            EXPECT_EQ(readAll(c.written), kPlain) << c.what;
        }
    }
    // Neither NUL-byte password case may have opened the older-scheme file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Decryption_older.txt"))));
}
