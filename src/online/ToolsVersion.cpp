/*
 * Parses a version out of free text with one regular expression and compares versions part by
 * part, revision last.
 */
#include "online/ToolsVersion.h"

#include <QRegularExpression>

ToolsVersion::ToolsVersion(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)(?:-r(\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return;
    for (int i = 0; i < 5; ++i) {
        const QString digits = match.captured(i + 1);
        if (digits.isEmpty())
            continue;
        bool ok = false;
        m_parts[i] = digits.toUInt(&ok);
        // Digits beyond the range of uint make toUInt fail and leave the value invalid.
        if (!ok)
            return;
    }
    m_valid = true;
}

QString ToolsVersion::toString() const
{
    if (!m_valid)
        return {};
    const QString revision = m_parts[4] != 0 ? QStringLiteral("-r%1").arg(m_parts[4]) : QString();
    return QStringLiteral("%1.%2.%3.%4%5")
        .arg(m_parts[0])
        .arg(m_parts[1])
        .arg(m_parts[2])
        .arg(m_parts[3])
        .arg(revision);
}

bool ToolsVersion::operator==(const ToolsVersion& other) const
{
    return m_valid == other.m_valid && std::equal(std::begin(m_parts), std::end(m_parts), other.m_parts);
}

bool ToolsVersion::operator<(const ToolsVersion& other) const
{
    // Validity plays no part in the order, only in equality.
    return std::lexicographical_compare(std::begin(m_parts), std::end(m_parts), std::begin(other.m_parts),
                                        std::end(other.m_parts));
}
