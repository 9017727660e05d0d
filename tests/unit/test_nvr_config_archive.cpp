/*
 * Drives NvrConfigArchive end to end. Each test builds an encrypted tar.gz, either with
 * makeNvrArchive or with tarGz plus opensslDes3, and calls extract on it. It then inspects the
 * DecryptResult and the files left on disk. treeOf and linksLeaving turn a folder into one string,
 * so a whole tree, or every link that resolves outside it, is compared in a single assertion. The
 * cases cover the output folder's name and reuse, entries that try to land outside that folder,
 * link chains, archives with nothing usable, inputs that fail to decrypt, the unpacked-size limit
 * of extractTarGz and the command-line decrypt.
 */
#include "configfile/NvrConfigArchive.h"
#include "configfile/SafeArchiveExtractor.h"
#include "support/DecryptFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace DecryptFixtures;

namespace {

// Writes one tar entry of the given file type with mode 0644. With hardlink set, link names the
// hard link's target; otherwise a non-empty link makes the entry a symbolic link. content becomes
// the entry's data.
void addEntry(archive* writer, const QByteArray& path, mode_t type, const QByteArray& content = {},
              const QByteArray& link = {}, bool hardlink = false)
{
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, path.constData());
    archive_entry_set_filetype(entry, type);
    archive_entry_set_perm(entry, 0644);
    if (hardlink)
        archive_entry_set_hardlink(entry, link.constData());
    else if (!link.isEmpty())
        archive_entry_set_symlink(entry, link.constData());
    // The declared size is content's size, which is 0 for links and the fifo, so the header
    // promises exactly the bytes written below.
    archive_entry_set_size(entry, content.size());
    archive_write_header(writer, entry);
    if (!content.isEmpty())
        archive_write_data(writer, content.constData(), static_cast<size_t>(content.size()));
    archive_entry_free(entry);
}

// A gzip-compressed tar archive holding what addEntries writes.
QByteArray tarGz(const std::function<void(archive*)>& addEntries)
{
    // The archive is written into a fixed buffer of 1 << 20 = 1,048,576 bytes, and
    // archive_write_open_memory reports through used how much of it the archive fills.
    QByteArray buffer(1 << 20, '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, buffer.data(), static_cast<size_t>(buffer.size()), &used);
    addEntries(writer);
    // The writer must be closed before the resize, because the gzip stream is only complete, and
    // used only final, once the writer is closed.
    archive_write_close(writer);
    archive_write_free(writer);
    // Drops the zero-filled remainder so only the archive's bytes are returned.
    buffer.resize(static_cast<int>(used));
    return buffer;
}

// An archive that tries every way out of its folder, next to harmless entries.
QByteArray hostileTarGz(const QString& outsideDir)
{
    // Names a file directly inside outsideDir, so a leak shows up in treeOf(outside).
    const QByteArray absolute = QFile::encodeName(outsideDir + QStringLiteral("/absolute.txt"));
    return tarGz([&](archive* writer) {
        // Of these twelve entries, only ok.txt, sub/inside (which resolves to ok.txt) and linkdir
        // (which resolves to sub) point inside the output.
        addEntry(writer, "ok.txt", AE_IFREG, "kept\n");
        addEntry(writer, "../x", AE_IFREG, "climbed\n");
        addEntry(writer, "sub/../../y", AE_IFREG, "climbed\n");
        addEntry(writer, absolute, AE_IFREG, "absolute\n");
        addEntry(writer, "escape", AE_IFLNK, {}, QFile::encodeName(outsideDir));
        // Seen from sub, "../.." is one level above the output.
        addEntry(writer, "sub/up", AE_IFLNK, {}, "../..");
        addEntry(writer, "hard", AE_IFREG, {}, "../x", true);
        // Carries the name of the output marker, which the test expects to be refused rather than
        // taken from the archive.
        addEntry(writer, ".kestrix-tools-output", AE_IFREG, "forged marker\n");
        addEntry(writer, "fifo", AE_IFIFO);
        addEntry(writer, "sub/inside", AE_IFLNK, {}, "../ok.txt");
        addEntry(writer, "linkdir", AE_IFLNK, {}, "sub");
        // Would reach sub only by following the link linkdir.
        addEntry(writer, "linkdir/through-link.txt", AE_IFREG, "through\n");
    });
}

// Every entry below dir (links not followed), sorted and joined by spaces.
std::string treeOf(const QString& dir)
{
    // Hidden and System are included so that dotfiles such as the marker, fifos and dangling links
    // are listed too.
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(dir).relativeFilePath(it.next());
    // Sorting makes the string independent of the order in which the file system lists entries.
    names.sort();
    return names.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST(NvrConfigArchive, UnpacksArchivesOfBothOpenSslGenerations)
{
    for (const char* digest : {"md5", "sha256"}) {
        // A fresh folder per pass, so the second pass does not meet the first pass's "mnt".
        QTemporaryDir dir;
        const QString input = makeNvrArchive(dir.path(), QString::fromLatin1(digest));
        ASSERT_FALSE(input.isEmpty());
        const DecryptResult result = NvrConfigArchive(kNvrPassPhrase).extract(input);
        ASSERT_EQ(result.code, DecryptOk) << digest << result.error.toStdString();
        EXPECT_EQ(result.outputPath, dir.filePath(QStringLiteral("mnt")));
        EXPECT_TRUE(result.refusedEntries.isEmpty());
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("mnt/etc/network.conf"))), "ip=198.18.0.30\n");
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("mnt/etc/users/admin.conf"))), "level=1\n");
        // The archive's link survives extraction and still resolves to a file inside the output.
        EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("mnt/etc/current.conf"))).symLinkTarget(),
                  dir.filePath(QStringLiteral("mnt/etc/network.conf")));
        // isOwnOutput must accept the new folder; the next test depends on this when extract
        // replaces its own output.
        EXPECT_TRUE(NvrConfigArchive::isOwnOutput(result.outputPath));
        // Nothing but the input and the output folder is left beside the input.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({QStringLiteral("mnt"), QStringLiteral("nvr_config.bin")}));
    }
}

TEST(NvrConfigArchive, ReplacesItsOwnOutputButNeverAFolderItDidNotMake)
{
    QTemporaryDir dir;
    const QString input = makeNvrArchive(dir.path(), QStringLiteral("sha256"));
    ASSERT_FALSE(input.isEmpty());
    // One instance serves both extracts, so the second call meets the first call's folder.
    const NvrConfigArchive archive(kNvrPassPhrase);

    // A "mnt" of the user's, and a link named "mnt_1" that leads to more of the user's files.
    QTemporaryDir elsewhere;
    // writeFile makes "mnt" a folder of the user's, not one that extract created.
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("mnt/keep.txt")), "user data\n"));
    ASSERT_TRUE(TestSupport::writeFile(elsewhere.filePath(QStringLiteral("keep.txt")), "user data\n"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("mnt_1"))));

    DecryptResult first = archive.extract(input);
    ASSERT_EQ(first.code, DecryptOk) << first.error.toStdString();
    // "mnt" belongs to the user and "mnt_1" is a link, so both are passed over and the output
    // becomes "mnt_2".
    EXPECT_EQ(first.outputPath, dir.filePath(QStringLiteral("mnt_2")));
    // A file that extract did not write; its absence later shows that the second run replaces the
    // folder instead of unpacking over it.
    ASSERT_TRUE(TestSupport::writeFile(first.outputPath + QStringLiteral("/stale.txt"), "from before\n"));

    const DecryptResult second = archive.extract(input);
    ASSERT_EQ(second.code, DecryptOk) << second.error.toStdString();
    // The second run recognises "mnt_2" as its own and reuses the name instead of moving on to
    // "mnt_3".
    EXPECT_EQ(second.outputPath, first.outputPath);
    EXPECT_FALSE(QFile::exists(second.outputPath + QStringLiteral("/stale.txt")));
    EXPECT_TRUE(QFile::exists(second.outputPath + QStringLiteral("/etc/network.conf")));

    EXPECT_EQ(treeOf(dir.filePath(QStringLiteral("mnt"))), "keep.txt");
    EXPECT_EQ(treeOf(elsewhere.path()), "keep.txt");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("mnt_1"))).isSymLink());
}

TEST(NvrConfigArchive, HostileArchiveWritesNothingOutsideItsFolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("exports"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    // The input's folder and "outside" are siblings under root, so treeOf(root) also sees anything
    // written beside or above the output.
    QDir().mkpath(folder);
    QDir().mkpath(outside);
    const QString tarball = root.filePath(QStringLiteral("hostile.tgz"));
    ASSERT_TRUE(TestSupport::writeFile(tarball, hostileTarGz(outside)));
    const QString input = folder + QStringLiteral("/hostile.bin");
    ASSERT_TRUE(opensslDes3(tarball, input, kNvrPassPhrase));

    const DecryptResult result = NvrConfigArchive(kNvrPassPhrase).extract(input);
    // Refusing entries is not a failure; the extract still succeeds with the entries it kept.
    ASSERT_EQ(result.code, DecryptOk) << result.error.toStdString();
    EXPECT_EQ(treeOf(outside), "");
    // The tree holds ok.txt, sub/inside, linkdir, the parent sub that sub/inside needs, and the
    // marker. linkdir is not entered because treeOf does not follow links.
    EXPECT_EQ(treeOf(root.path()),
              "exports exports/hostile.bin exports/mnt exports/mnt/.kestrix-tools-output "
              "exports/mnt/linkdir exports/mnt/ok.txt exports/mnt/sub exports/mnt/sub/inside "
              "hostile.tgz outside");
    EXPECT_TRUE(NvrConfigArchive::isOwnOutput(result.outputPath));
    // Nine is the twelve entries less the three kept, so the marker in the tree is extract's own
    // and the forged one is among the refused.
    EXPECT_EQ(result.refusedEntries.size(), 9) << result.refusedEntries.join(QLatin1Char(' ')).toStdString();
}

namespace {

// Encrypts a tar.gz the way recorders do and writes it into folder; the path of the result.
QString encryptedArchive(const QString& folder, const QByteArray& tarGzBytes)
{
    // The tarball is deleted after encryption, so only "exports" is left beside it.
    const QString tarball = folder + QStringLiteral("/archive.tgz");
    const QString input = folder + QStringLiteral("/exports/archive.bin");
    QDir().mkpath(folder + QStringLiteral("/exports"));
    // Returns an empty path on any failure, and callers assert that it is non-empty.
    if (!TestSupport::writeFile(tarball, tarGzBytes) || !opensslDes3(tarball, input, kNvrPassPhrase))
        return {};
    QFile::remove(tarball);
    return input;
}

// The links below dir whose target, with every link on the way followed by the kernel, lies outside
// dir (the last part of the target need not exist).
void linksLeaving(const QString& dir, std::string* result)
{
    // Made canonical so it compares with the canonical paths built below, even when dir itself is
    // reached through a link.
    const QString root = QFileInfo(dir).canonicalFilePath();
    QStringList leaving;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (!entry.isSymLink())
            continue;
        // readlink does not terminate the name, so size bounds the QByteArray below.
        char target[4096];
        const ssize_t size =
            ::readlink(QFile::encodeName(entry.filePath()).constData(), target, sizeof target);
        // ASSERT_* only compiles in a function returning void, which is why the result comes back
        // through a pointer.
        ASSERT_GT(size, 0);
        // A relative target counts from the folder that holds the link, so it is joined to that
        // folder's absolute path.
        const QString full =
            entry.absolutePath() + QLatin1Char('/') + QFile::decodeName(QByteArray(target, size));
        const QFileInfo path(full);
        const QString last = path.fileName();
        // For a real last name, only the parent is made canonical and the name added back, so a
        // target such as "../outside" that does not exist still resolves. A path that does not
        // exist at all canonicalises to empty and so counts as leaving.
        const QString resolved = last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")
                                     ? QFileInfo(full).canonicalFilePath()
                                     : QFileInfo(path.path()).canonicalFilePath() + QLatin1Char('/') + last;
        // The '/' keeps a sibling that only shares the prefix, such as "mnt_2" beside "mnt", from
        // counting as inside.
        if (resolved != root && !resolved.startsWith(root + QLatin1Char('/')))
            leaving << QDir(dir).relativeFilePath(entry.filePath());
    }
    *result = leaving.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// Each link alone points inside, but earlier links are folders only in name: "x -> ." makes "x/x/x"
// the folder itself, so "x/x/x/../../.." climbs out of it. A later link can change what an earlier
// target means, and a second name for a link moves the folder it is resolved from.
TEST(NvrConfigArchive, LinkChainsStayInsideTheOutputFolder)
{
    struct Case
    {
        const char* what;
        std::function<void(archive*)> entries;
        std::string tree; // the output folder afterwards, marker left out
        // How many entries extract must report as refused.
        int refused;
    };
    const Case cases[] = {
        {"through an earlier link",
         [](archive* w) {
             addEntry(w, "x", AE_IFLNK, {}, ".");
             // Read as text, the target normalises to "outside" within the folder, because x/x/x
             // followed by three ".." cancels out. Only following x on disk reveals the climb.
             addEntry(w, "esc", AE_IFLNK, {}, "x/x/x/../../../outside");
         },
         "x", 1},
        {"through a later link",
         [](archive* w) {
             // When esc is written, "b" does not exist yet. The later "b -> ." is what makes
             // "b/b/../.." climb above the folder, and the tree "b" shows that esc is the entry
             // dropped.
             addEntry(w, "esc", AE_IFLNK, {}, "b/b/../../outside");
             addEntry(w, "b", AE_IFLNK, {}, ".");
         },
         "b", 1},
        {"second name for a link",
         [](archive* w) {
             addEntry(w, "a/b/up", AE_IFLNK, {}, "../..");
             // From a/b, "../.." is the folder itself, but under the top-level name up2 the same
             // link climbs two levels above it. So up2 is refused and a/b/up kept.
             addEntry(w, "up2", AE_IFREG, {}, "a/b/up", true);
         },
         "a a/b a/b/up", 1},
        {"leading climb, then names",
         [](archive* w) {
             addEntry(w, "etc/network.conf", AE_IFREG, "ip\n");
             addEntry(w, "etc/ppp/current", AE_IFLNK, {}, "../network.conf");
             addEntry(w, "x", AE_IFLNK, {}, ".");
             // From etc/ppp, "../.." is the folder, "x/x" is the folder again through x, and "etc"
             // lands inside. A target that starts with climbs is kept when it ends inside.
             addEntry(w, "etc/ppp/loop", AE_IFLNK, {}, "../../x/x/etc");
         },
         "etc etc/network.conf etc/ppp etc/ppp/current etc/ppp/loop x", 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        const QString input = encryptedArchive(root.path(), tarGz(c.entries));
        ASSERT_FALSE(input.isEmpty()) << c.what;
        const DecryptResult result = NvrConfigArchive(kNvrPassPhrase).extract(input);
        ASSERT_EQ(result.code, DecryptOk) << c.what << result.error.toStdString();
        EXPECT_EQ(result.refusedEntries.size(), c.refused) << c.what;
        // The marker is removed so the tree holds only what came from the archive.
        QFile::remove(result.outputPath + QLatin1Char('/') + NvrConfigArchive::kMarkerName);
        EXPECT_EQ(treeOf(result.outputPath), c.tree) << c.what;
        std::string leaving;
        // Beyond the expected tree, every link that was kept must resolve inside the output.
        linksLeaving(result.outputPath, &leaving);
        EXPECT_EQ(leaving, "") << c.what;
    }
}

// Nothing of the configuration came out of an archive whose every entry was unsafe: that is a failure,
// and it leaves no folder behind.
TEST(NvrConfigArchive, ArchiveOfOnlyRefusedEntriesFails)
{
    QTemporaryDir root;
    const QString input = encryptedArchive(root.path(), tarGz([](archive* w) {
                                               addEntry(w, "../x", AE_IFREG, "climbed\n");
                                               addEntry(w, "escape", AE_IFLNK, {}, "/etc");
                                           }));
    ASSERT_FALSE(input.isEmpty());
    const DecryptResult result = NvrConfigArchive(kNvrPassPhrase).extract(input);
    EXPECT_EQ(result.code, DecryptFailed);
    EXPECT_EQ(result.refusedEntries, QStringList({QStringLiteral("../x"), QStringLiteral("escape")}));
    EXPECT_FALSE(result.error.isEmpty());
    // No output folder is left; only the input's folder and the input remain.
    EXPECT_EQ(treeOf(root.path()), "exports exports/archive.bin");
}

TEST(NvrConfigArchive, FailuresLeaveNoTrace)
{
    QTemporaryDir dir;
    // Encrypted with a different phrase, so decrypting with kNvrPassPhrase must fail.
    const QString wrongPhrase = makeNvrArchive(dir.path(), QStringLiteral("md5"), "other-phrase");
    ASSERT_FALSE(wrongPhrase.isEmpty());
    const QString notEncrypted = dir.filePath(QStringLiteral("plain.bin"));
    ASSERT_TRUE(TestSupport::writeFile(notEncrypted, "just some text, no Salted__ header\n"));
    const QString truncated = dir.filePath(QStringLiteral("truncated.bin"));
    ASSERT_TRUE(TestSupport::writeFile(truncated, readAll(wrongPhrase).left(40)));

    for (const QString& input :
         {wrongPhrase, notEncrypted, truncated, dir.filePath(QStringLiteral("missing"))}) {
        const DecryptResult result = NvrConfigArchive(kNvrPassPhrase).extract(input);
        EXPECT_EQ(result.code, DecryptFailed) << input.toStdString();
        EXPECT_FALSE(result.error.isEmpty()) << input.toStdString();
    }
    // Only the three inputs remain, nvr_config.bin being the wrong-phrase archive; no failure left
    // a folder or file beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("nvr_config.bin"), QStringLiteral("plain.bin"),
                           QStringLiteral("truncated.bin")}));
}

TEST(SafeArchiveExtractor, StopsArchivesThatUnpackBeyondTheLimit)
{
    // 200,000 zero bytes compress to a small archive, so the limit must act on unpacked bytes, not
    // on the input's size.
    const QByteArray zeros =
        tarGz([](archive* writer) { addEntry(writer, "zeros.bin", AE_IFREG, QByteArray(200000, '\0')); });

    QTemporaryDir dir;
    ExtractLimits limits;
    limits.maxTotalBytes = 100000;
    const ExtractReport report = extractTarGz(zeros, dir.path(), {}, limits);
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.error.isEmpty());
    // With the default limits the same archive unpacks, so the failure above came from
    // maxTotalBytes alone.
    EXPECT_TRUE(extractTarGz(zeros, dir.path()).ok);
}

TEST(DecryptCli, UnpacksNvrArchivesAndPrintsTheFolder)
{
    QTemporaryDir dir;
    const QString input = makeNvrArchive(dir.path());
    ASSERT_FALSE(input.isEmpty());
    QProcess process;
    process.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
                  {QStringLiteral("decrypt"), input, QStringLiteral("--type"), QStringLiteral("2")});
    // Closes the child's standard input so it cannot wait for input.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // The command prints the output folder and a newline on standard output.
    EXPECT_EQ(process.readAllStandardOutput(), dir.filePath(QStringLiteral("mnt")).toUtf8() + '\n');
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("mnt/etc/network.conf"))), "ip=198.18.0.30\n");
}
