#pragma once

#include <QSet>
#include <QSortFilterProxyModel>

// Proxy between a device table's model and its view. Addresses and versions ("192.168.5.10",
// "2.3.0.3.1") sort by their numeric parts; a running-number column shows each row's view position;
// a search text keeps the rows of which one searchable column contains it.
class SortFilterProxyModel final : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // Role holding a value to sort by in place of the displayed text (durations and the like).
    static constexpr int SortKeyRole = Qt::UserRole + 1;

    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The column whose cells show 1..n in view order (-1 for none).
    void setNumberColumn(int column) { m_numberColumn = column; }
    int numberColumn() const { return m_numberColumn; }
    // The column that orders rows whose sorted values are equal (-1: none, the order is then unstable).
    void setTieBreakColumn(int column) { m_tieBreakColumn = column; }
    // Columns whose SortKeyRole value replaces the text when sorting.
    void setSortKeyColumns(const QSet<int>& columns) { m_sortKeyColumns = columns; }
    // Columns a search text is matched against (all when empty).
    void setSearchColumns(const QList<int>& columns);
    void setSearchText(const QString& text);
    QString searchText() const { return m_searchText; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The ordering of normalised dotted numbers; see lessThan().
    static bool dottedLessThan(const QString& left, const QString& right, bool* handled);
    // A number that orders like dottedLessThan() for a dotted text of four parts of one to three
    // digits (an IPv4 address), to be stored once as the cell's SortKeyRole: sorting thousands of rows
    // then compares numbers instead of walking texts. Invalid for any other text, which then sorts by
    // its text in the same order.
    static QVariant dottedSortKey(const QString& text);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool valueLessThan(const QModelIndex& left, const QModelIndex& right) const;

    int m_numberColumn = -1;
    int m_tieBreakColumn = -1;
    QSet<int> m_sortKeyColumns;
    QList<int> m_searchColumns;
    QString m_searchText;
};
