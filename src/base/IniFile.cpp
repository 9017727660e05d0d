/*
 * Reads and edits INI files the way the Windows profile functions treat them. Reads go through
 * lookup, which keeps one parsed copy of each file in a mutex-guarded cache keyed by path. It
 * re-parses a file when its modification time or size changes, lower-casing names so look-ups
 * ignore case. Writes bypass the cache: writeString re-reads the raw lines, edits or adds one
 * line, replaces the whole file and then drops the cached copy. readLines is the reader both paths
 * share, with its size limit and encoding detection.
 */
#include "base/IniFile.h"

#include "base/WholeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTextCodec>

namespace IniFile {
namespace {

constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

struct ParsedFile
{
    QDateTime modified;
    qint64 size = -1;
    QHash<QString, QString> values; // "section\nkey" in lower case -> value
};

QMutex g_cacheMutex;
// Shared by every thread that reads these files, and touched only with g_cacheMutex held.
QHash<QString, ParsedFile> g_cache;

QString entryKey(const QString& section, const QString& key)
{
    // A newline cannot occur inside one line of the file, so it separates section from key without
    // any two pairs colliding.
    return section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
}

QString decode(const QByteArray& bytes)
{
    // Either byte-order mark goes to Qt's UTF-16 codec, which takes the byte order from the mark;
    // a UTF-8 mark is stripped; anything else is read as UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QTextCodec::codecForName("UTF-16")->toUnicode(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

// The file's lines, or false when it cannot be read whole (no permission, a read error, larger than
// the limit). A missing file reads as empty.
bool readLines(const QString& path, QStringList& lines, bool* utf16)
{
    lines.clear();
    QFile file(path);
    // A dangling link is not counted as missing: its open then fails, so writers refuse rather
    // than replace it.
    if (!file.exists() && !QFileInfo(path).isSymLink())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit is what tells an oversized file apart from one of exactly 16
    // MiB.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return false;
    if (utf16)
        *utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // Plain character splitting: a regular expression refuses text with a lone surrogate, which a
    // damaged UTF-16 file can hold, and would then see the whole file as one line.
    QString text = decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines = text.split(QLatin1Char('\n'));
    return true;
}

// Windows readers strip one pair of surrounding quotes.
QString unquote(QString value)
{
    value = value.trimmed();
    // Only matching quotes at both ends are removed, and only once: "x" becomes x, while "x stays
    // as it is.
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                              (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return value;
}

ParsedFile parse(const QString& path, const QFileInfo& info)
{
    ParsedFile parsed;
    parsed.modified = info.lastModified();
    parsed.size = info.size();
    QString section;
    QStringList lines;
    // The result is not checked: a file that cannot be read whole parses with no values, so every
    // look-up on it falls back to its default.
    readLines(path, lines, nullptr);
    for (const QString& rawLine : qAsConst(lines)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // A header without ']' takes the rest of the line: "[Main" names the section Main, and
            // "[PROMPT]" gives PROMPT.
            section = line.mid(1, close < 0 ? -1 : close - 1);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line with no '=', or with '=' as its first character, has no key and is skipped.
        if (eq <= 0)
            continue;
        const QString key = entryKey(section, line.left(eq));
        if (!parsed.values.contains(key)) // the first of duplicate keys wins, as with the Windows reader
            parsed.values.insert(key, unquote(line.mid(eq + 1)));
    }
    return parsed;
}

bool lookup(const QString& path, const QString& section, const QString& key, QString* value)
{
    const QFileInfo info(path);
    // Missing files and folders return false before the lock is taken, and are never cached.
    if (!info.isFile())
        return false;
    QMutexLocker lock(&g_cacheMutex);
    auto it = g_cache.find(path);
    // The cached copy is reused only while both modification time and size match what is on disk
    // now.
    if (it == g_cache.end() || it->modified != info.lastModified() || it->size != info.size())
        it = g_cache.insert(path, parse(path, info));
    const auto found = it->values.constFind(entryKey(section, key));
    if (found == it->values.constEnd())
        return false;
    *value = *found;
    return true;
}

} // namespace

QString cutToUnits(const QString& text, int maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    int cut = maxUnits;
    // If the last kept unit is the first half of a surrogate pair, it goes too: with maxUnits 259
    // and a pair starting at index 258, 258 units remain.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    QString value;
    if (!lookup(path, section, key, &value))
        value = defaultValue;
    // Defaults are cut the same way as stored values, so callers see the 259-unit limit either
    // way.
    return cutToUnits(value, kBufferUnits - 1);
}

int readInt(const QString& path, const QString& section, const QString& key, int defaultValue)
{
    QString value;
    if (!lookup(path, section, key, &value))
        return defaultValue;
    // The leading decimal number, as the Windows reader takes it ("12abc" reads as 12).
    const QString trimmed = value.trimmed();
    int end = 0;
    // For example " +7x" reads 7. "-" or "x1" leave no digits, so toInt fails and the default is
    // returned, as it is for a number too large for int.
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end] >= QLatin1Char('0') && trimmed[end] <= QLatin1Char('9'))
        ++end;
    bool ok = false;
    const int number = trimmed.left(end).toInt(&ok);
    return ok ? number : defaultValue;
}

bool mayRewrite(const QString& path)
{
    QStringList lines;
    // Reading is the whole test; the lines themselves are discarded.
    if (readLines(path, lines, nullptr))
        return true;
    qWarning().noquote() << "IniFile: not writing to" << path << "because the file could not be read whole";
    return false;
}

bool writeString(const QString& path, const QString& section, const QString& key, const QString& value)
{
    bool utf16 = false;
    QStringList lines;
    // The file is rewritten from what was read: a file read in part (or not at all) would lose every
    // other key.
    if (!readLines(path, lines, &utf16)) {
        qWarning().noquote() << "IniFile: not writing" << key << "to" << path
                             << "because the file could not be read whole";
        return false;
    }
    // Trailing blank lines are dropped so each rewrite ends with exactly one line break instead of
    // piling up empty lines.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    const QString wantedSection = section.trimmed().toLower();
    const QString wantedKey = key.trimmed().toLower();
    // sectionLine is the first header naming the section. insertAt is the line after that
    // section's last non-blank line, so a new key lands before blank lines that separate it from
    // the next section. keyLine is the first matching key within the section.
    int sectionLine = -1;
    int insertAt = -1;
    int keyLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first section of that name is searched and edited; since the first copy of
            // a key wins on reading, the written value is the one read back.
            if (sectionLine >= 0)
                break;
            const int close = line.indexOf(QLatin1Char(']'));
            if (line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower() == wantedSection) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (!line.isEmpty())
            insertAt = i + 1;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().toLower() == wantedKey) {
            keyLine = i;
            break;
        }
    }
    const QString entry = key + QLatin1Char('=') + value;
    if (keyLine >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and any former
        // spacing or quotes are gone.
        lines[keyLine] = entry;
    } else if (sectionLine >= 0) {
        lines.insert(insertAt, entry);
    } else {
        // A missing section is appended at the end of the file with its one key.
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }

    // Lines are always written with CR LF endings, whatever they had before.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QByteArray bytes =
        utf16 ? QByteArrayLiteral("\xFF\xFE") +
                    QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
              : text.toUtf8();
    QString error;
    if (!WholeFile::write(path, bytes, &error)) {
        qWarning().noquote() << "IniFile:" << error;
        return false;
    }
    QMutexLocker lock(&g_cacheMutex);
    // The cached copy is dropped even if its time and size still look current, since a rewrite of
    // the same length within the timestamp's resolution could otherwise serve old values.
    g_cache.remove(path);
    return true;
}

} // namespace IniFile
