#pragma once

#include <QString>

// Reader and writer for Windows-style INI files (language files, "Language.ini"): section and key
// names compare case-insensitively, and a read value is cut to a buffer of 260 UTF-16 units
// (259 characters and the terminator), as the files were written for readers with that limit.
// Files may be UTF-8 or UTF-16 with a byte-order mark. Parsed files are cached by path and
// modification time, so repeated look-ups do not re-read the disk.
namespace IniFile {

constexpr int kBufferUnits = 260;

// The value of key in section, or defaultValue when the file, section or key is missing.
// The result is cut to kBufferUnits - 1 UTF-16 units; a cut never leaves half a surrogate pair.
QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& defaultValue = QString());

// The leading decimal integer of the value, or defaultValue when missing or not a number.
int readInt(const QString& path, const QString& section, const QString& key, int defaultValue);

// Sets key in section (both created when missing), keeping every other line of the file. The file is
// replaced whole (never written through a link at its name). False, with a warning in the log, when
// it cannot be written, and when an existing file cannot be read whole (no permission, larger than
// 16 MiB): it is then left untouched rather than rewritten without its other keys.
bool writeString(const QString& path, const QString& section, const QString& key, const QString& value);

// Whether a settings writer that rewrites the whole file from what it read (QSettings does) may write
// to path: true for a missing file and one that can be read whole; false, with a warning in the log,
// otherwise, since the rewrite would keep only the keys being written.
bool mayRewrite(const QString& path);

// Cuts text to at most maxUnits UTF-16 units without splitting a surrogate pair.
QString cutToUnits(const QString& text, int maxUnits);

} // namespace IniFile
