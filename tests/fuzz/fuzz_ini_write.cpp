// The INI writer reads a file from the user's disk, changes one key and writes the whole file back:
// whatever the file holds, the key must read back as written and every other key as it was.
// Input: a first line "section|key|value|probe section|probe key", then the file.
#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

// Names and values the writer is asked for are the program's own: plain words.
QString word(const QByteArray& raw, bool allowSpaces, const char* fallback)
{
    QString text;
    for (const char c : raw) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '.' || (allowSpaces && c == ' '))
            text += QLatin1Char(c);
    }
    text = text.trimmed().left(100);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every write is synced to disk; in memory that costs nothing, which keeps the fuzzer quick.
    static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm"))
                                 ? QStringLiteral("/dev/shm/fuzz_ini_write-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_ini_write-XXXXXX"));
    static int counter = 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int lineEnd = input.indexOf('\n');
    const QList<QByteArray> command = input.left(lineEnd < 0 ? 0 : lineEnd).split('|');
    const auto part = [&](int i) { return i < command.size() ? command.at(i) : QByteArray(); };
    const QString section = word(part(0), false, "Main");
    const QString key = word(part(1), false, "Key");
    const QString value = word(part(2), true, "value");
    const QString probeSection = word(part(3), false, "Main");
    const QString probeKey = word(part(4), false, "Other");

    // A fresh name each time: the reader caches by path, size and modification time.
    const QString path = dir.filePath(QStringLiteral("input%1.ini").arg(++counter));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(input.mid(lineEnd + 1));
    }
    const QString missing = QStringLiteral("\x01missing");
    const QString before = IniFile::readString(path, probeSection, probeKey, missing);

    if (!IniFile::writeString(path, section, key, value))
        __builtin_trap(); // small and readable: the write must succeed
    if (IniFile::readString(path, section, key) != value)
        __builtin_trap();
    const bool sameKey = probeSection.compare(section, Qt::CaseInsensitive) == 0 &&
                         probeKey.compare(key, Qt::CaseInsensitive) == 0;
    if (!sameKey && IniFile::readString(path, probeSection, probeKey, missing) != before)
        __builtin_trap();
    QFile::remove(path);
    return 0;
}
