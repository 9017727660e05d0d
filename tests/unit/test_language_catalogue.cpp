/*
 * Tests the language catalogue and the INI reader and writer beneath it. Each Catalogue test
 * writes .lng files into its own temporary directory, points the catalogue there, selects a
 * language by name or by stored id, and checks the ids and texts it then serves. The IniFile tests
 * cover reading across encodings and letter case, writing that keeps other lines, and the files
 * the writer must leave untouched. The last test checks that the stored choice lands under the
 * home folder given by KESTRIX_HOME, not beside the program.
 */
#include "base/IniFile.h"
#include "base/Language.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Builds a .lng file as UTF-8 with CRLF lines: a LANGUAGE section with name and id, then a PROMPT
// section whose body is the prompts text as passed, so callers supply their own "id=text\r\n"
// lines.
QByteArray lng(const QString& name, int id, const QString& prompts)
{
    return QStringLiteral("[LANGUAGE]\r\nLanguage=%1\r\nLangID=%2\r\n[PROMPT]\r\n%3")
        .arg(name)
        .arg(id)
        .arg(prompts)
        .toUtf8();
}

class Catalogue : public ::testing::Test
{
protected:
    // Every test gets an empty directory of its own as the language directory; TearDown sets the
    // empty path again, the same one the last test sets to reach the default location.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setLanguageDirectory(m_dir.path());
    }
    void TearDown() override { setLanguageDirectory(QString()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Catalogue, LooksUpCurrentLanguageWithDefaultsForMissingOrEmptyValues)
{
    ASSERT_TRUE(TestSupport::writeFile(
        path(QStringLiteral("de.lng")),
        lng(QStringLiteral("Deutsch"), 1031, QStringLiteral("90062=Läuft schon.\r\n90004=\r\n"))));
    selectLanguageByName(QStringLiteral("deutsch")); // case-insensitive name
    EXPECT_EQ(currentLanguageId(), 1031);
    EXPECT_EQ(langText(90062, QStringLiteral("Tools is running.")), QStringLiteral("Läuft schon."));
    // A missing id and an id whose value is empty both yield the caller's default; only a
    // non-empty value replaces it.
    EXPECT_EQ(langText(90004, QStringLiteral("Password can't be empty.")),
              QStringLiteral("Password can't be empty."));
    EXPECT_EQ(langText(12345, QStringLiteral("fallback")), QStringLiteral("fallback"));
    // Selecting a language also records its id, which storedLanguageId reads back.
    EXPECT_EQ(storedLanguageId(), 1031);
}

TEST_F(Catalogue, FirstFileInDirectoryOrderWinsForADuplicateName)
{
    TestSupport::writeFile(path(QStringLiteral("a.lng")),
                           lng(QStringLiteral("Same"), 1, QStringLiteral("7=from a\r\n")));
    TestSupport::writeFile(path(QStringLiteral("b.lng")),
                           lng(QStringLiteral("same"), 2, QStringLiteral("7=from b\r\n")));
    // Both names match "SAME" without regard to case; a.lng comes before b.lng in the listing, so
    // its id 1 and its text are taken.
    selectLanguageByName(QStringLiteral("SAME"));
    EXPECT_EQ(currentLanguageId(), 1);
    EXPECT_EQ(langText(7, QString()), QStringLiteral("from a"));
}

TEST_F(Catalogue, UnknownNameRecordsZeroAndKeepsThePreviousFile)
{
    TestSupport::writeFile(path(QStringLiteral("de.lng")),
                           lng(QStringLiteral("Deutsch"), 1031, QStringLiteral("5=Fünf\r\n")));
    selectLanguageByName(QStringLiteral("Deutsch"));
    // An unknown name sets the current and stored id to 0 but keeps Deutsch loaded, so its texts
    // still answer.
    selectLanguageByName(QStringLiteral("Klingon"));
    EXPECT_EQ(currentLanguageId(), 0);
    EXPECT_EQ(storedLanguageId(), 0);
    EXPECT_EQ(langText(5, QStringLiteral("Five")), QStringLiteral("Fünf"));
}

TEST_F(Catalogue, InitialiseFindsFileByStoredIdEvenWithEmptyName)
{
    TestSupport::writeFile(path(QStringLiteral("x.lng")), lng(QString(), 2052, QStringLiteral("5=五\r\n")));
    // Language.ini sits in the language directory with section and key in other letter case, which
    // the reader accepts; initLanguage finds x.lng by the id 2052 alone.
    TestSupport::writeFile(path(QStringLiteral("Language.ini")), "[main]\r\nLANGUAGE=2052\r\n");
    initLanguage();
    // An empty name selects the first file whose name is empty too.
    EXPECT_EQ(currentLanguageId(), 2052);
    EXPECT_EQ(langText(5, QStringLiteral("Five")), QStringLiteral("五"));
    EXPECT_TRUE(installedLanguages().first().name.isEmpty());
}

TEST_F(Catalogue, LongTextsAreCutAt259Utf16Units)
{
    const QString longText(300, QLatin1Char('x'));
    TestSupport::writeFile(path(QStringLiteral("l.lng")),
                           lng(QStringLiteral("Long"), 9, QStringLiteral("1=") + longText));
    selectLanguageByName(QStringLiteral("Long"));
    // The cut applies to texts from the file, 300 down to 259, and to the caller's default when
    // the id is missing, as id 2 is.
    EXPECT_EQ(langText(1, QString()).size(), 259);
    EXPECT_EQ(langText(2, longText).size(), 259);

    // A cut never leaves half of a surrogate pair behind.
    const QString emoji = QString(258, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // 258 'a' plus a four-byte UTF-8 character, which takes two UTF-16 units, make 260 units;
    // cutting at 259 would split the pair, so both units go and 258 remain.
    EXPECT_EQ(IniFile::cutToUnits(emoji, 259).size(), 258);
}

TEST(IniFile, ReadsUtf16AndWritesBackPreservingOtherLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("u16.ini"));
    const QString text = QStringLiteral("[Main]\r\nLanguage=1031\r\nOther=kept\r\n");
    // FF FE is the UTF-16 little-endian byte order mark; the units follow in host byte order, two
    // bytes each, so they match the mark on little-endian hosts.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(TestSupport::writeFile(file, bytes));
    EXPECT_EQ(IniFile::readInt(file, QStringLiteral("MAIN"), QStringLiteral("language"), 0), 1031);

    // The existing Language line is rewritten while Other survives, and section and key match in
    // any letter case.
    ASSERT_TRUE(IniFile::writeString(file, QStringLiteral("main"), QStringLiteral("LANGUAGE"),
                                     QStringLiteral("2052")));
    EXPECT_EQ(IniFile::readInt(file, QStringLiteral("Main"), QStringLiteral("Language"), 0), 2052);
    EXPECT_EQ(IniFile::readString(file, QStringLiteral("Main"), QStringLiteral("Other")),
              QStringLiteral("kept"));
    // An unknown section is added together with its key.
    ASSERT_TRUE(
        IniFile::writeString(file, QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("v")));
    EXPECT_EQ(IniFile::readString(file, QStringLiteral("new"), QStringLiteral("key")), QStringLiteral("v"));
    // A missing file yields the default, 0 here.
    EXPECT_EQ(IniFile::readInt(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("Main"),
                               QStringLiteral("Language"), 0),
              0);
}

// The writer rewrites the whole file from what it read, so a file it cannot read whole must stay as it
// is: rewriting it would keep the one new key and lose every other.
TEST(IniFile, NeverRewritesAFileItCouldNotReadWhole)
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.cfg"));
    QByteArray content = "[Main]\r\nLanguage=1031\r\n;";
    // 17 MiB of filler makes the file too large for the writer to read whole, so writeString must
    // fail and mayRewrite must report false.
    content.append(QByteArray(17 * 1024 * 1024, 'x'));
    content.append("\r\n");
    ASSERT_TRUE(TestSupport::writeFile(large, content));
    EXPECT_FALSE(
        IniFile::writeString(large, QStringLiteral("Main"), QStringLiteral("Key"), QStringLiteral("v")));
    // Writers that rewrite whole files themselves ask first.
    EXPECT_FALSE(IniFile::mayRewrite(large));
    EXPECT_TRUE(IniFile::mayRewrite(dir.filePath(QStringLiteral("missing.cfg"))));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows the refused write left the file as it was.
    EXPECT_TRUE(file.readAll() == content);

    // Without read permission (root reads everything, so only as another user).
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked.cfg"));
        ASSERT_TRUE(TestSupport::writeFile(locked, "[Main]\r\nLanguage=1031\r\n"));
        // Write-only permission makes reading fail while writing would still be allowed.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        EXPECT_FALSE(
            IniFile::writeString(locked, QStringLiteral("Main"), QStringLiteral("Key"), QStringLiteral("v")));
        // Read permission comes back only so the original value can be shown to have survived.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(IniFile::readInt(locked, QStringLiteral("Main"), QStringLiteral("Language"), 0), 1031);
    }

    // A link planted at the name: the file it points to is not written.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.ini"));
    ASSERT_TRUE(TestSupport::writeFile(victim, "[Main]\r\nOwner=someone else\r\n"));
    const QString linked = dir.filePath(QStringLiteral("linked.cfg"));
    ASSERT_TRUE(QFile::link(victim, linked));
    ASSERT_TRUE(
        IniFile::writeString(linked, QStringLiteral("Main"), QStringLiteral("Key"), QStringLiteral("v")));
    // The victim gets no Key, and the name now holds a regular file with the new key: the writer
    // replaced the link rather than writing through it.
    EXPECT_EQ(IniFile::readString(victim, QStringLiteral("Main"), QStringLiteral("Key")), QString());
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(IniFile::readString(linked, QStringLiteral("Main"), QStringLiteral("Key")),
              QStringLiteral("v"));
}

// An installed program's folder may be read-only: the choice goes with the other written files.
TEST(LanguageChoice, IsWrittenWithTheOtherWrittenFiles)
{
    QTemporaryDir home;
    // KESTRIX_HOME redirects the written files to a temporary home, and an empty language
    // directory makes the catalogue use its default locations.
    qputenv("KESTRIX_HOME", home.path().toUtf8());
    setLanguageDirectory(QString());
    const QString besideProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Lang/Language.ini");
    // The file beside the program must exist afterwards exactly when it existed before, so the
    // test holds either way.
    const bool existedBeside = QFile::exists(besideProgram);
    storeLanguageId(1031);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("Lang/Language.ini"))));
    EXPECT_EQ(QFile::exists(besideProgram), existedBeside);
    EXPECT_EQ(storedLanguageId(), 1031);
    qunsetenv("KESTRIX_HOME");
}
