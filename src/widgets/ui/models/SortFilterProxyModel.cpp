/*
 * Orders and filters a device table's rows in the proxy. lessThan compares by a stored numeric
 * SortKeyRole when both cells have one, else by dotted-number order for texts of four or five
 * parts, else by the base proxy's comparison, and breaks ties by a source column. filterAcceptsRow
 * keeps the rows in which a searched column contains the search text, ignoring case, and data
 * replaces the number column with the row's position in the view. dottedLessThan compares lazily
 * without building padded strings, while dottedSortKey packs an address into one integer to be
 * stored ahead of time.
 */
#include "widgets/ui/models/SortFilterProxyModel.h"

#include <array>

namespace {

// Where the parts of a dotted string start and end; only strings of 4 or 5 parts are normalised.
struct DottedParts
{
    int count = 0;
    std::array<int, 5> begin{};
    std::array<int, 5> end{};
};

DottedParts splitDotted(const QString& text)
{
    DottedParts parts;
    int start = 0;
    const int length = text.size();
    const QChar* chars = text.constData();
    // The loop runs one step past the end so that the last part, after the final dot, is closed
    // like the others.
    for (int i = 0; i <= length; ++i) {
        if (i < length && chars[i] != QLatin1Char('.'))
            continue;
        if (parts.count < 5) {
            parts.begin[parts.count] = start;
            parts.end[parts.count] = i;
        }
        ++parts.count;
        start = i + 1;
    }
    return parts;
}

// Produces, one UTF-16 unit at a time, the normalised form of a string: every part right-aligned in
// three characters filled with '0' and joined with '.'; a string with another part count reads as
// all-zero parts. Long parts are kept whole. Walking the form lazily keeps sorting free of allocations.
class NormalisedReader
{
public:
    // wanted is the left side's part count, so both sides are read as that many parts; a side with
    // a different count is read as all "000" parts.
    NormalisedReader(const QString& text, const DottedParts& parts, int wanted)
        : m_text(text.constData()), m_parts(parts), m_wanted(wanted), m_valid(parts.count == wanted)
    {
        startPart();
    }

    // Next unit, or -1 at the end.
    int next()
    {
        while (m_part < m_wanted) {
            if (m_padding > 0) {
                --m_padding;
                return '0';
            }
            if (m_valid && m_pos < m_parts.end[m_part])
                return m_text[m_pos++].unicode();
            ++m_part;
            if (m_part < m_wanted) {
                startPart();
                // The dot is returned as the next part begins, so no dot follows the last part.
                return '.';
            }
        }
        return -1;
    }

private:
    void startPart()
    {
        if (m_part >= m_wanted)
            return;
        if (!m_valid) {
            m_padding = 3;
            return;
        }
        m_pos = m_parts.begin[m_part];
        const int length = m_parts.end[m_part] - m_pos;
        m_padding = length < 3 ? 3 - length : 0;
    }

    const QChar* m_text;
    const DottedParts& m_parts;
    int m_wanted;
    bool m_valid;
    int m_part = 0;
    int m_pos = 0;
    int m_padding = 0;
};

} // namespace

bool SortFilterProxyModel::dottedLessThan(const QString& left, const QString& right, bool* handled)
{
    const DottedParts leftParts = splitDotted(left);
    if (leftParts.count != 4 && leftParts.count != 5) {
        *handled = false;
        return false;
    }
    *handled = true;
    const DottedParts rightParts = splitDotted(right);
    NormalisedReader a(left, leftParts, leftParts.count);
    NormalisedReader b(right, rightParts, leftParts.count);
    for (;;) {
        const int x = a.next();
        const int y = b.next();
        // Units are compared as numbers, and the end marker -1 is below any unit, so a string that
        // ends first is the lesser one.
        if (x != y)
            return x < y;
        // Both reached the end with every unit equal, so the strings are equal and neither is
        // less.
        if (x < 0)
            return false;
    }
}

QVariant SortFilterProxyModel::dottedSortKey(const QString& text)
{
    qint64 key = 0;
    int parts = 0;
    int digits = 0;
    qint64 part = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char('.')) {
            // An empty part, as in "1..2.3" or with a trailing dot, or a fifth part makes the text
            // invalid.
            if (digits == 0 || ++parts > 4)
                return {};
            key = key * 1000 + part;
            digits = 0;
            part = 0;
            continue;
        }
        const ushort unit = text[i].unicode();
        // Any non-digit, or a fourth digit within one part, also makes the text invalid.
        if (unit < '0' || unit > '9' || ++digits > 3)
            return {};
        part = part * 10 + (unit - '0');
    }
    // Fewer than four parts give no key either.
    return parts == 4 ? QVariant(key) : QVariant();
}

bool SortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // With no tie-break column set, or when sorting by the tie-break column itself, the plain
    // value comparison decides alone.
    if (m_tieBreakColumn < 0 || left.column() == m_tieBreakColumn)
        return valueLessThan(left, right);
    // Two rows are equal only when neither is less than the other, and only then is the tie-break
    // column consulted.
    if (valueLessThan(left, right))
        return true;
    if (valueLessThan(right, left))
        return false;
    const QAbstractItemModel* source = sourceModel();
    // The tie-break values are read from the source model and compared as integers; a value that
    // is not a number reads as 0.
    const QVariant leftOrder = source->index(left.row(), m_tieBreakColumn, left.parent()).data();
    const QVariant rightOrder = source->index(right.row(), m_tieBreakColumn, right.parent()).data();
    // A descending sort asks with the two rows swapped; the earlier arrival still comes first.
    return sortOrder() == Qt::AscendingOrder ? leftOrder.toLongLong() < rightOrder.toLongLong()
                                             : rightOrder.toLongLong() < leftOrder.toLongLong();
}

bool SortFilterProxyModel::valueLessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The stored key is used only when both cells carry a valid one; otherwise the comparison
    // falls back to the displayed value.
    if (m_sortKeyColumns.contains(left.column())) {
        const QVariant leftKey = left.data(SortKeyRole);
        const QVariant rightKey = right.data(SortKeyRole);
        if (leftKey.isValid() && rightKey.isValid())
            return leftKey.toLongLong() < rightKey.toLongLong();
    }
    const QVariant leftValue = left.data(Qt::DisplayRole);
    // Display values that are not strings, such as numbers, go straight to the base comparison.
    if (leftValue.userType() != QMetaType::QString)
        return QSortFilterProxyModel::lessThan(left, right);
    bool handled = false;
    const bool less = dottedLessThan(leftValue.toString(), right.data(Qt::DisplayRole).toString(), &handled);
    return handled ? less : QSortFilterProxyModel::lessThan(left, right);
}

void SortFilterProxyModel::setSearchColumns(const QList<int>& columns)
{
    m_searchColumns = columns;
    invalidateFilter();
}

void SortFilterProxyModel::setSearchText(const QString& text)
{
    // Setting the same text again skips refiltering.
    if (text == m_searchText)
        return;
    m_searchText = text;
    invalidateFilter();
}

bool SortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // An empty search text keeps every row.
    if (m_searchText.isEmpty())
        return true;
    const QAbstractItemModel* source = sourceModel();
    auto matches = [&](int column) {
        return source->index(sourceRow, column, sourceParent)
            .data(Qt::DisplayRole)
            .toString()
            .contains(m_searchText, Qt::CaseInsensitive);
    };
    if (m_searchColumns.isEmpty()) {
        for (int column = 0; column < source->columnCount(sourceParent); ++column) {
            if (matches(column))
                return true;
        }
        return false;
    }
    for (int column : m_searchColumns) {
        if (matches(column))
            return true;
    }
    return false;
}

QVariant SortFilterProxyModel::data(const QModelIndex& index, int role) const
{
    // The shown number is the proxy row plus one, so it follows the current sort and filter rather
    // than the source order.
    if (role == Qt::DisplayRole && index.isValid() && index.column() == m_numberColumn)
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}
