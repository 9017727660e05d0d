// The recorder upgrade's inputs, settings, firmware archives and the recovery upload's wire layout.
#include "base/IniFile.h"
#include "nvr/raw/NvrRawCodec.h"
#include "nvr/raw/NvrRecoveryCodec.h"
#include "nvr/upgrade/NvrFirmwareArchive.h"
#include "nvr/upgrade/NvrRecoveryUpload.h"
#include "nvr/upgrade/NvrUpgradeInputs.h"
#include "nvr/upgrade/NvrUpgradeSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The authentication field of password "12345" with the built-in device text, by openssl dgst (see the
// control protocol's tests).
const char kAuthPassword12345[] = "d53c64b3f2dedc245487cbfbf61f00ad83364feea3f408242bce8f6661b9aaa4"
                                  "26729f64292561dc3eca086d388e59f67f4695ad8c517c622108db5055c0a26c";

NvrUpgradeInputs::Choice validChoice()
{
    NvrUpgradeInputs::Choice choice;
    // The value 2 matches the two versions and two addresses below. The cases append to these
    // lists to make two checked entries clash.
    choice.checked = 2;
    choice.user = QStringLiteral("admin");
    choice.password = QStringLiteral("pw");
    choice.path = QStringLiteral("/firmware/72.1.bin");
    choice.checkedVersions = QStringList{QStringLiteral("V72.0.3 build 240101"), QStringLiteral("KX custom")};
    choice.checkedAddresses = QStringList{QStringLiteral("198.18.0.10"), QStringLiteral("198.18.0.11")};
    return choice;
}

// Each case applies one change to a fresh valid choice and expects the id of the first refusal,
// with 0 meaning none. Cases with two faults, such as nothing checked and no user, pin which check
// is reported first.
TEST(NvrUpgradeInputs, RefusalsComeInThePagesOrder)
{
    struct Case
    {
        const char* what;
        // Edits the valid choice in place. Only the fields a case names differ from validChoice().
        std::function<void(NvrUpgradeInputs::Choice&)> change;
        int id;
    };
    const Case cases[] = {
        {"valid", [](auto&) {}, 0},
        {"nothing checked, no user", [](auto& c) { c.checked = 0, c.user.clear(); }, 90010},
        {"no user, no password", [](auto& c) { c.user.clear(), c.password.clear(); }, 90021},
        {"no password, no file", [](auto& c) { c.password.clear(), c.path.clear(); }, 110032},
        {"no file", [](auto& c) { c.path = QStringLiteral("  "); }, 112022},
        {"no version chosen online", [](auto& c) { c.path.clear(), c.online = true; }, 112021},
        {"no family", [](auto& c) { c.path = QStringLiteral("/firmware/abc.bin"); }, 90034},
        {"typed archive", [](auto& c) { c.path = QStringLiteral("/firmware/72.1.zip"); }, 90034},
        {"family in the folder only", [](auto& c) { c.path = QStringLiteral("/72.1/image.bin"); }, 90034},
        {"unpacked from a family archive",
         [](auto& c) {
             // An image unpacked from an archive takes its family from the archive's name
             // (72.1.zip). So this passes, although the file name ZVFImage_nvr.bin carries no
             // family.
             c.path = QStringLiteral("/firmware/ZVFImage_nvr.bin");
             c.archive = QStringLiteral("/firmware/72.1.zip");
         },
         0},
        {"archive without family",
         [](auto& c) {
             // Here the archive name nvr.zip carries no family either, so this gets the same
             // refusal as a bare path without one.
             c.path = QStringLiteral("/firmware/ZVFImage_nvr.bin");
             c.archive = QStringLiteral("/firmware/nvr.zip");
         },
         90034},
        {"other family, same address",
         [](auto& c) {
             // A third entry with another version on an already listed address gives 90011. The
             // same address with no other version, in the next case, gives 90012.
             c.checkedVersions << QStringLiteral("73.1.0");
             c.checkedAddresses << QStringLiteral("198.18.0.10");
         },
         90011},
        {"same address", [](auto& c) { c.checkedAddresses << QStringLiteral("198.18.0.10"); }, 90012},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's change from leaking into the next. The streamed
        // c.what labels the failing case.
        NvrUpgradeInputs::Choice choice = validChoice();
        c.change(choice);
        EXPECT_EQ(NvrUpgradeInputs::firstRefusal(choice).id, c.id) << c.what;
    }
}

// maxCount reads MAXCOUNT under the NvrUpgrade section of the given file. A missing, zero or
// negative value yields 15 and rewrites the key as "15", while a positive value such as 4 is
// returned as stored.
TEST(NvrUpgradeSettings, AMissingOrNonPositiveMaxCountBecomesFifteenAndIsWrittenBack)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.cfg"));
    const QString section = QStringLiteral("NvrUpgrade");
    const QString key = QStringLiteral("MAXCOUNT");
    // The file does not exist yet, so this first call both returns the default and creates the
    // key.
    EXPECT_EQ(NvrUpgradeSettings::maxCount(config), 15);
    EXPECT_EQ(IniFile::readString(config, section, key), QStringLiteral("15"));
    for (const char* stored : {"0", "-3"}) {
        IniFile::writeString(config, section, key, QLatin1String(stored));
        EXPECT_EQ(NvrUpgradeSettings::maxCount(config), 15) << stored;
        EXPECT_EQ(IniFile::readString(config, section, key), QStringLiteral("15"));
    }
    IniFile::writeString(config, section, key, QStringLiteral("4"));
    EXPECT_EQ(NvrUpgradeSettings::maxCount(config), 4);
}

// Fixture archives are made by Python's zipfile, outside the code under test.
bool python(const QString& script, const QString& folder)
{
    // The working directory is the given folder, so the relative archive names in the script land
    // there. Failing to start python3, running past 30 s or exiting non-zero all return false.
    QProcess run;
    run.setWorkingDirectory(folder);
    run.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    return run.waitForFinished(30000) && run.exitCode() == 0;
}

TEST(NvrFirmwareArchive, UnpacksTheImageAndRefusesHostileOrDamagedArchives)
{
    QTemporaryDir top;
    // The archives sit one level down, so that a climbing entry would land in a folder of this test.
    ASSERT_TRUE(QDir(top.path()).mkdir(QStringLiteral("in")));
    const QDir dir(top.filePath(QStringLiteral("in")));
    // Four archives are built. The good one is deflated and holds the image under a subfolder next
    // to a text file. One adds a ../x entry beside an image, one has an image without the
    // ZVFImage_ prefix, and a stored one has a single byte flipped. The flip offset skips the
    // 30-byte local header and the 16-byte name, landing 1000 bytes into the 1,024,000-byte image,
    // so only the CRC check can notice it.
    ASSERT_TRUE(python(QStringLiteral("import zipfile\n"
                                      "image = bytes(range(256)) * 4000\n"
                                      "with zipfile.ZipFile('72.1.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                      "    z.writestr('readme.txt', 'x')\n"
                                      "    z.writestr('nvr/ZVFImage_72.1.bin', image)\n"
                                      "with zipfile.ZipFile('climb.zip', 'w') as z:\n"
                                      "    z.writestr('ZVFImage_a.bin', image)\n"
                                      "    z.writestr('../x', 'x')\n"
                                      "with zipfile.ZipFile('none.zip', 'w') as z:\n"
                                      "    z.writestr('image.bin', image)\n"
                                      "with zipfile.ZipFile('crc.zip', 'w', zipfile.ZIP_STORED) as z:\n"
                                      "    z.writestr('ZVFImage_crc.bin', image)\n"
                                      "data = bytearray(open('crc.zip', 'rb').read())\n"
                                      "data[30 + len('ZVFImage_crc.bin') + 1000] ^= 0xff\n"
                                      "open('crc.zip', 'wb').write(data)\n"),
                       dir.path()));

    const NvrFirmwareArchive::Result good =
        NvrFirmwareArchive::extractImage(dir.filePath(QStringLiteral("72.1.zip")));
    ASSERT_EQ(good.status, NvrFirmwareArchive::Status::Ok) << good.detail.toStdString();
    // The image is written beside the archive under its own base name. The nvr/ folder inside the
    // archive and the readme entry are not carried over.
    EXPECT_EQ(good.imagePath, dir.filePath(QStringLiteral("ZVFImage_72.1.bin")));
    QFile image(good.imagePath);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray bytes = image.readAll();
    // 256 × 4000 = 1,024,000 bytes. Byte 1000 of the repeating 0..255 pattern is 1000 % 256 = 232.
    EXPECT_EQ(bytes.size(), 256 * 4000);
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(1000)), 1000 % 256);

    struct Case
    {
        const char* archive;
        NvrFirmwareArchive::Status status;
        int messageId;
    };
    // Every damaged, image-less or missing archive maps to the shared "Failed to unzip file." text
    // (104008). A climbing entry gets a message of its own (991020), which the loop checks by that
    // text being absent.
    const Case cases[] = {
        {"climb.zip", NvrFirmwareArchive::Status::UnsafeEntry, 991020},
        {"none.zip", NvrFirmwareArchive::Status::NoImage, 104008},
        {"crc.zip", NvrFirmwareArchive::Status::Damaged, 104008},
        {"missing.zip", NvrFirmwareArchive::Status::NotAnArchive, 104008},
    };
    for (const Case& c : cases) {
        const NvrFirmwareArchive::Result result =
            NvrFirmwareArchive::extractImage(dir.filePath(QLatin1String(c.archive)));
        EXPECT_EQ(result.status, c.status) << c.archive;
        const bool failedToUnzip =
            NvrFirmwareArchive::refusalText(result) == QStringLiteral("Failed to unzip file.");
        EXPECT_EQ(failedToUnzip, c.messageId == 104008) << c.archive;
    }
    // No image is left behind by a failed run. This covers the flipped image, the image that sat
    // next to the climbing entry, and ../x, which would have landed in the top folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ZVFImage_crc.bin"))))
        << "a damaged image is not kept";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ZVFImage_a.bin"))));
    EXPECT_FALSE(QFile::exists(top.filePath(QStringLiteral("x"))));
}

TEST(NvrRecoveryCodec, HelloSizeAndParameterBlockAreLaidOutAsTheRecorderReadsThem)
{
    // buildHello lays out the 6 MAC bytes, then the user zero-padded to 32 bytes, then the 64-byte
    // authentication field: 6 + 32 + 64 = 102.
    NvrRecovery::Hello hello;
    hello.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};
    hello.user = "admin";
    hello.authentication = NvrRaw::authenticationField("12345", NvrRaw::kDefaultDeviceText);
    QByteArray wire;
    ASSERT_TRUE(NvrRecovery::buildHello(hello, wire));
    ASSERT_EQ(wire.size(), 102);
    EXPECT_EQ(wire.left(6).toHex(), QByteArray("02000000000a"));
    EXPECT_EQ(wire.mid(6, 32), QByteArray("admin") + QByteArray(27, '\0'));
    EXPECT_EQ(wire.mid(38).toHex(), QByteArray(kAuthPassword12345));
    EXPECT_FALSE(wire.contains("12345")) << "the password never travels";
    // A 33-byte user no longer fits the 32-byte field, so buildHello returns false.
    hello.user = QByteArray(33, 'u');
    EXPECT_FALSE(NvrRecovery::buildHello(hello, wire));

    // 300000 = 0x000493e0, little-endian.
    EXPECT_EQ(NvrRecovery::buildSize(300000).toHex(), QByteArray("e0930400"));
    // The parameter block is a fixed 112 bytes. Its first 20 bytes are compared whole, and the
    // file name starts at offset 20, ending in a zero byte.
    NvrRecovery::Parameters parameters;
    parameters.keepIp = true;
    parameters.fileName = QStringLiteral("72.1.bin");
    const QByteArray block = NvrRecovery::buildParameterBlock(parameters);
    ASSERT_EQ(block.size(), 112);
    EXPECT_EQ(block.left(20).toHex(), QByteArray("4b58504201000000000000000100000000000000"));
    EXPECT_EQ(block.mid(20, 9), QByteArray("72.1.bin\0", 9));

    NvrRecovery::Head head;
    // wire is rebuilt from the valid five-letter user, so the parse below starts from a good
    // 102-byte hello.
    ASSERT_TRUE(NvrRecovery::buildHello(NvrRecovery::Hello{hello.mac, "admin", hello.authentication}, wire));
    // parseHead needs the hello, the 4-byte size and the whole 112-byte block. With only 50 block
    // bytes it reports NeedMore rather than failing.
    EXPECT_EQ(NvrRecovery::parseHead(wire + NvrRecovery::buildSize(5) + block.left(50), head),
              NvrRecovery::ParseStatus::NeedMore);
    ASSERT_EQ(NvrRecovery::parseHead(wire + NvrRecovery::buildSize(5) + block + "image", head),
              NvrRecovery::ParseStatus::Done);
    EXPECT_EQ(head.size, 5u);
    EXPECT_TRUE(head.hasParameters && head.parameters.keepIp && !head.parameters.keepUser);
    // headBytes counts hello, size and block (102 + 4 + 112 = 218) and leaves out the trailing
    // image. The image's length comes from the size field, here 5.
    EXPECT_EQ(head.headBytes, 102 + 4 + 112);
}

TEST(NvrRecoveryUpload, AnImageOf4GiBOrMoreIsRefusedBeforeAnythingIsSent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("72.1.bin"));
    QFile sparse(path);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // 4 × 1024³ = 4,294,967,296 bytes, one more than the largest value of the 4-byte size field.
    // resize sets the length without writing any data.
    ASSERT_TRUE(sparse.resize(qint64(4) * 1024 * 1024 * 1024));
    sparse.close();
    QTcpServer recorder;
    // The listening server on the context's port shows whether run tried to connect at all.
    ASSERT_TRUE(recorder.listen(QHostAddress::LocalHost));

    UpgradeParam param;
    param.address = QStringLiteral("127.0.0.1");
    param.filePath = path;
    NvrRecoveryContext context;
    context.adapterMacs = {{0x02, 0, 0, 0, 0, 1}};
    context.port = recorder.serverPort();
    QStringList log;
    // The refusal comes back as 31 and a log line that mentions 4 GiB. The log is streamed on
    // failure so a mismatch shows what was written.
    EXPECT_EQ(NvrRecoveryUpload::run(param, NvrLogin{QStringLiteral("admin"), QStringLiteral("pw")}, context,
                                     {}, nullptr, log),
              31);
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QLatin1String("4 GiB")))
        << log.join(QLatin1Char('\n')).toStdString();
    // No connection arrives within 100 ms, so the refusal came before connecting.
    EXPECT_FALSE(recorder.waitForNewConnection(100));
}

} // namespace
