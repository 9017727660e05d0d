#pragma once

#include <QList>
#include <QString>

// The message catalogue: every user-visible text is looked up by a numeric id at the moment of use,
// with the call site's English default. Language files ("<program dir>/Lang/*.lng") hold the
// translations in section "PROMPT"; "Lang/Language.ini" in the folder of written files remembers the
// chosen language identifier.

// Text of id in the current language, or defaultText (both cut to 259 UTF-16 units).
QString langText(int id, const QString& defaultText);
void getLangText(int id, QString& outText, const QString& defaultText);

QString currentLanguageFile();
quint16 currentLanguageId();
QString currentLanguageName();

// Chooses the language recorded in Language.ini (none when no file carries that identifier).
void initLanguage();
// Makes the file whose "Language" equals name (case-insensitive) current and records its identifier.
// When nothing matches, identifier 0 is recorded and lookups keep the previous file.
void selectLanguageByName(const QString& name);

struct LanguageFileInfo
{
    QString path;
    QString name; // "LANGUAGE"/"Language"
    quint16 id = 0;
};
// The installed language files in directory order (sorted by file name).
QList<LanguageFileInfo> installedLanguages();

// The identifier in "Main"/"Language" of Language.ini (0 when missing).
int storedLanguageId();
void storeLanguageId(int id);

// The Windows language identifier of the desktop's locale (1033 when it has none in the table).
quint16 systemLanguageId();

// Folder of the .lng files; "<program dir>/Lang" unless set (tests, portable data). A folder set here
// also keeps Language.ini.
QString languageDirectory();
void setLanguageDirectory(const QString& dir);
