#pragma once

#include <QString>

// A tool version "a.b.c.d" with an optional build revision "-rN". The numbers compare as unsigned
// integers one by one, so 1.10.0.0 is newer than 1.9.0.0 and "-r3" is newer than "-r2".
class ToolsVersion
{
public:
    ToolsVersion() = default;
    // Takes the first "a.b.c.d" in text; a "-r" with digits right after it gives the revision.
    // Text without such a version (or with a number beyond 32 bits) leaves the value invalid.
    explicit ToolsVersion(const QString& text);

    bool isValid() const { return m_valid; }
    // "a.b.c.d" plus "-rN" when the revision is not zero; empty when invalid.
    QString toString() const;

    bool operator==(const ToolsVersion& other) const;
    bool operator!=(const ToolsVersion& other) const { return !(*this == other); }
    bool operator<(const ToolsVersion& other) const;
    bool operator>(const ToolsVersion& other) const { return other < *this; }

private:
    uint m_parts[5] = {0, 0, 0, 0, 0}; // a, b, c, d, revision
    bool m_valid = false;
};
