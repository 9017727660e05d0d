// Language files and "Language.ini" come from the user's disk: any bytes must parse without harm.
#include "base/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.lng"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QString value = IniFile::readString(path, QStringLiteral("PROMPT"), QStringLiteral("90062"));
    // Whatever the file holds, a value longer than kBufferUnits - 1 units stops the fuzzer.
    if (value.size() > IniFile::kBufferUnits - 1)
        __builtin_trap();
    IniFile::readInt(path, QStringLiteral("LANGUAGE"), QStringLiteral("LangID"), 0);
    // The write uses "Main"/"Language" and the read uses "main"/"language": the lookup must ignore
    // case, and the written value must win over anything the input held for that key.
    IniFile::writeString(path, QStringLiteral("Main"), QStringLiteral("Language"), QStringLiteral("1031"));
    if (IniFile::readInt(path, QStringLiteral("main"), QStringLiteral("language"), 0) != 1031)
        __builtin_trap();
    return 0;
}
