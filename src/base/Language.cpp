/*
 * Keeps the chosen language catalogue in one mutex-guarded state: folder, .lng file, id and name.
 * Prompt texts are served from the chosen file's PROMPT section. The choice is stored as a
 * language id in Language.ini: initLanguage reads that id, finds the .lng file carrying it and
 * selects the file by name. Selecting always writes the id back. setLanguageDirectory clears the
 * whole state, so a selection made before it is lost.
 */
#include "base/Language.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>

namespace {

struct CatalogueState
{
    // Empty means the default folder, Lang under dataDir().
    QString directory;
    QString file;
    quint16 id = 0;
    QString name;
};

QMutex g_mutex;
CatalogueState g_state;

// Where the choice is written: with the program's other written files (a read-only program folder
// cannot keep it), or in a language folder given explicitly.
QString selectionFile()
{
    QString explicitDirectory;
    {
        // The folder is copied and the lock released before anything else runs, since
        // selectionFileToRead goes on to languageDirectory, which takes the same non-recursive
        // mutex.
        QMutexLocker lock(&g_mutex);
        explicitDirectory = g_state.directory;
    }
    if (!explicitDirectory.isEmpty())
        return explicitDirectory + QStringLiteral("/Language.ini");
    return AppPaths::filePath(QStringLiteral("Lang/Language.ini"));
}

// Where the choice is read: the written one, else one shipped beside the language files.
QString selectionFileToRead()
{
    QString written = selectionFile();
    if (QFileInfo::exists(written))
        return written;
    // The shipped file is read only while no written one exists.
    return languageDirectory() + QStringLiteral("/Language.ini");
}

QString promptLookup(const QString& file, int id)
{
    // Without a selected file every prompt falls back to its default text.
    if (file.isEmpty())
        return {};
    return IniFile::readString(file, QStringLiteral("PROMPT"), QString::number(id));
}

} // namespace

QString languageDirectory()
{
    QMutexLocker lock(&g_mutex);
    if (g_state.directory.isEmpty())
        return AppPaths::dataDir() + QStringLiteral("/Lang");
    return g_state.directory;
}

void setLanguageDirectory(const QString& dir)
{
    QMutexLocker lock(&g_mutex);
    // The whole state is reset, so a file, id and name chosen from the previous folder do not
    // remain.
    g_state = CatalogueState{};
    g_state.directory = dir;
}

QString langText(int id, const QString& defaultText)
{
    const QString value = promptLookup(currentLanguageFile(), id);
    // An empty value, missing or present but blank, falls back to the default, cut to the same 259
    // units as values read from the file.
    return value.isEmpty() ? IniFile::cutToUnits(defaultText, IniFile::kBufferUnits - 1) : value;
}

void getLangText(int id, QString& outText, const QString& defaultText)
{
    outText = langText(id, defaultText);
}

QString currentLanguageFile()
{
    QMutexLocker lock(&g_mutex);
    return g_state.file;
}

quint16 currentLanguageId()
{
    QMutexLocker lock(&g_mutex);
    return g_state.id;
}

QString currentLanguageName()
{
    QMutexLocker lock(&g_mutex);
    return g_state.name;
}

QList<LanguageFileInfo> installedLanguages()
{
    QList<LanguageFileInfo> result;
    const QDir dir(languageDirectory());
    // Only *.lng files, sorted by file name; that order decides which file wins when two carry the
    // same name or id.
    const QStringList names = dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QString& fileName : names) {
        LanguageFileInfo info;
        info.path = dir.filePath(fileName);
        info.name = IniFile::readString(info.path, QStringLiteral("LANGUAGE"), QStringLiteral("Language"));
        // A file without a LangID reads as id 0.
        info.id = static_cast<quint16>(
            IniFile::readInt(info.path, QStringLiteral("LANGUAGE"), QStringLiteral("LangID"), 0));
        result << info;
    }
    return result;
}

int storedLanguageId()
{
    return IniFile::readInt(selectionFileToRead(), QStringLiteral("Main"), QStringLiteral("Language"), 0);
}

void storeLanguageId(int id)
{
    const QString file = selectionFile();
    // The folder is created first, since the written file may live in a folder that does not exist
    // yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    IniFile::writeString(file, QStringLiteral("Main"), QStringLiteral("Language"), QString::number(id));
}

void initLanguage()
{
    const int stored = storedLanguageId();
    QString name;
    // The first installed file whose LangID equals the stored one gives the name; with none, the
    // name stays empty.
    for (const LanguageFileInfo& info : installedLanguages()) {
        if (info.id == stored) {
            name = info.name;
            break;
        }
    }
    // Selecting also stores the id, so Language.ini is written on every start.
    selectLanguageByName(name);
    QMutexLocker lock(&g_mutex);
    g_state.name = name;
}

void selectLanguageByName(const QString& name)
{
    quint16 id = 0;
    for (const LanguageFileInfo& info : installedLanguages()) {
        // Names match without regard to case, and the first match in file-name order wins.
        if (info.name.compare(name, Qt::CaseInsensitive) == 0) {
            id = info.id;
            QMutexLocker lock(&g_mutex);
            g_state.file = info.path;
            g_state.name = info.name;
            break;
        }
    }
    {
        // With no match the id becomes 0 and 0 is stored, while the file and name keep their
        // earlier values.
        QMutexLocker lock(&g_mutex);
        g_state.id = id;
    }
    storeLanguageId(id);
}

quint16 systemLanguageId()
{
    // Windows language identifiers carried by the .lng files.
    struct Entry
    {
        QLocale::Language language;
        QLocale::Country country; // AnyCountry: any country of that language
        quint16 id;
    };
    // Country-specific rows come before the any-country row of the same language, so the first
    // match picks them: English in the United Kingdom gets 2057, English elsewhere 1033.
    static const Entry table[] = {
        {QLocale::English, QLocale::UnitedKingdom, 2057}, {QLocale::English, QLocale::AnyCountry, 1033},
        {QLocale::Chinese, QLocale::Taiwan, 1028},        {QLocale::Chinese, QLocale::HongKong, 3076},
        {QLocale::Chinese, QLocale::AnyCountry, 2052},    {QLocale::German, QLocale::AnyCountry, 1031},
        {QLocale::French, QLocale::AnyCountry, 1036},     {QLocale::Spanish, QLocale::AnyCountry, 3082},
        {QLocale::Italian, QLocale::AnyCountry, 1040},    {QLocale::Japanese, QLocale::AnyCountry, 1041},
        {QLocale::Korean, QLocale::AnyCountry, 1042},     {QLocale::Russian, QLocale::AnyCountry, 1049},
        {QLocale::Portuguese, QLocale::Brazil, 1046},     {QLocale::Portuguese, QLocale::AnyCountry, 2070},
        {QLocale::Polish, QLocale::AnyCountry, 1045},     {QLocale::Dutch, QLocale::AnyCountry, 1043},
        {QLocale::Turkish, QLocale::AnyCountry, 1055},    {QLocale::Czech, QLocale::AnyCountry, 1029},
        {QLocale::Hungarian, QLocale::AnyCountry, 1038},  {QLocale::Vietnamese, QLocale::AnyCountry, 1066},
        {QLocale::Thai, QLocale::AnyCountry, 1054},       {QLocale::Arabic, QLocale::AnyCountry, 1025},
        {QLocale::Hebrew, QLocale::AnyCountry, 1037},     {QLocale::Ukrainian, QLocale::AnyCountry, 1058},
        {QLocale::Greek, QLocale::AnyCountry, 1032},      {QLocale::Swedish, QLocale::AnyCountry, 1053},
    };
    const QLocale locale = QLocale::system();
    for (const Entry& e : table) {
        if (e.language == locale.language() &&
            (e.country == QLocale::AnyCountry || e.country == locale.country()))
            return e.id;
    }
    // A language missing from the table gets 1033, the id the table gives English.
    return 1033;
}
