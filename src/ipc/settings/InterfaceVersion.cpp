/*
 * Compares dotted interface versions field by field as numbers and tests a version against a
 * threshold.
 */
#include "InterfaceVersion.h"

#include <QStringList>

namespace InterfaceVersion {

int compare(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    const int fields = qMax(left.size(), right.size());
    for (int i = 0; i < fields; ++i) {
        // A missing field and a non-numeric field both read as 0, so "2.4" equals "2.4.0", and
        // "2.10.01" beats "2.4.02" at the second field, 10 against 4.
        const qlonglong l = i < left.size() ? left.at(i).toLongLong() : 0;
        const qlonglong r = i < right.size() ? right.at(i).toLongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool atLeast(const QString& version, const char* threshold)
{
    return compare(version, QLatin1String(threshold)) >= 0;
}

} // namespace InterfaceVersion
