/*
 * Shows device rows in a check-box table: a standard item model sits under a sort and filter proxy
 * that the view displays, and a hash from each row's key-column text to its key item lets pages
 * reach rows by key. insertRows and beginRemovals/endRemovals batch their work so the proxy reacts
 * once per batch or per run of rows rather than once per row. A recursive mutex guards the model
 * and the key index, and every change to rows, checks or search ends in countsUpdated, which syncs
 * the header box and emits countsChanged. Clicks toggle a row or, with Shift held, check a range;
 * double clicks open the row's web page; sorting and searching go through the proxy.
 */
#include "widgets/ui/DeviceTable.h"

#include "base/DebugPrint.h"
#include "base/Language.h"
#include "widgets/ui/CheckedHeader.h"
#include "widgets/ui/NoFocusDelegate.h"
#include "widgets/ui/models/CenterItemModel.h"
#include "widgets/ui/models/SortFilterProxyModel.h"

#include <QBrush>
#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The icons are loaded once and shared by every row; a checked row shows the blue one, an
// unchecked row the gold one.
const QIcon& webIcon(bool checked)
{
    static const QIcon gold(QStringLiteral(":/IpcAndNvr/web_gold"));
    static const QIcon blue(QStringLiteral(":/IpcAndNvr/web_blue"));
    return checked ? blue : gold;
}

// The Result cell keeps the outcome and the reason, so that a language change can word it again.
constexpr int kResultRole = Qt::UserRole + 2;
constexpr int kReasonRole = Qt::UserRole + 3;

// Builds the cell text from the two stored roles, so retranslate can rebuild it after a language
// change; a failure with a reason reads as the catalogue's "Failed: %1" with the reason filled in.
QString resultText(RowResult result, const QString& reason)
{
    switch (result) {
    case RowResult::None:
        break;
    case RowResult::Pending:
        // A running upload says how far it got.
        return reason.isEmpty() ? langText(990830, QStringLiteral("Pending")) : reason;
    case RowResult::Succeeded:
        return langText(990831, QStringLiteral("OK"));
    case RowResult::Failed:
        return reason.isEmpty() ? langText(990832, QStringLiteral("Failed"))
                                : langText(990833, QStringLiteral("Failed: %1")).arg(reason);
    }
    // Reached for None, which leaves the cell empty.
    return QString();
}

// Stores the outcome and reason before writing the text so retranslate can reword the cell; the
// reason also serves as the tooltip. Failed is drawn red and Succeeded green; any other result
// clears the foreground role so the view's default colour returns.
void showResult(QStandardItem* item, RowResult result, const QString& reason)
{
    item->setData(int(result), kResultRole);
    item->setData(reason, kReasonRole);
    item->setText(resultText(result, reason));
    item->setToolTip(reason);
    switch (result) {
    case RowResult::Failed:
        item->setForeground(QBrush(QColor(0xE0, 0x3C, 0x31)));
        break;
    case RowResult::Succeeded:
        item->setForeground(QBrush(QColor(0x2E, 0x9E, 0x4F)));
        break;
    default:
        item->setData(QVariant(), Qt::ForegroundRole);
        break;
    }
}

} // namespace

DeviceTable::DeviceTable(DeviceTableLayout layout, QWidget* parent)
    : QWidget(parent), m_layout(std::move(layout)), m_openUrl(&QDesktopServices::openUrl)
{
    setObjectName(QStringLiteral("DeviceTable"));
    // Each is the first column of that kind in the layout, or -1 when the layout has none.
    m_checkColumn = columnOfKind(DeviceColumn::Kind::Check);
    m_webColumn = columnOfKind(DeviceColumn::Kind::WebPage);
    m_orderColumn = columnOfKind(DeviceColumn::Kind::Order);
    m_resultColumn = columnOfKind(DeviceColumn::Kind::Result);

    // The model starts with no rows and one column per layout entry.
    m_model = new CenterItemModel(0, m_layout.columns.size(), this);
    m_proxy = new SortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setNumberColumn(columnOfKind(DeviceColumn::Kind::Number));
    // Rows with equal values keep their order of arrival: a row must not jump within its group when
    // one of its cells is rewritten while the user is ticking rows.
    m_proxy->setTieBreakColumn(m_orderColumn);
    // Columns marked sortByKey are handed to the proxy to sort by SortKeyRole; only Text columns
    // marked searchable feed the search.
    QSet<int> keyed;
    QList<int> searchable;
    for (int column = 0; column < m_layout.columns.size(); ++column) {
        const DeviceColumn& spec = m_layout.columns[column];
        if (spec.sortByKey)
            keyed.insert(column);
        if (spec.kind == DeviceColumn::Kind::Text && spec.searchable)
            searchable << column;
    }
    m_proxy->setSortKeyColumns(keyed);
    m_proxy->setSearchColumns(searchable);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("deviceTableView"));
    // The custom header replaces the default one, giving section 0 the select-all box.
    m_header = new CheckedHeader(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new NoFocusDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(27);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setHighlightSections(false);
    m_header->setTextElideMode(Qt::ElideRight);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setMinimumSectionSize(28);
    // Order columns stay in the model for the tie-break and the default sort but are never shown.
    for (int column = 0; column < m_layout.columns.size(); ++column) {
        if (m_layout.columns[column].kind == DeviceColumn::Kind::Order)
            m_view->setColumnHidden(column, true);
    }
    // The check column keeps the width computeBaseWidths gives it; the user cannot drag it wider.
    if (m_checkColumn >= 0)
        m_header->setSectionResizeMode(m_checkColumn, QHeaderView::Fixed);
    // Shown beside the device rather than past the last column, where a batch's outcome would need a
    // scroll to be seen; the column keeps its index.
    if (m_resultColumn >= 0 && m_layout.resultShownAfter >= 0)
        m_header->moveSection(m_header->visualIndex(m_resultColumn),
                              m_header->visualIndex(m_layout.resultShownAfter) + 1);
    // Filtering both the view and its viewport lets eventFilter track Shift from keys and mouse
    // presses and refit the columns when the viewport is resized.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    // A header toggle checks or unchecks the visible rows; other section clicks sort, since
    // section 0 never emits sectionClicked.
    connect(m_header, &CheckedHeader::toggled, this, &DeviceTable::onSelectAllCheckBoxClicked);
    connect(m_header, &QHeaderView::sectionClicked, this, &DeviceTable::sortByColumn);
    connect(m_view, &QTableView::clicked, this, &DeviceTable::tableItemClicked);
    connect(m_view, &QTableView::doubleClicked, this, &DeviceTable::tableItemDblClicked);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_view);

    // Labels and widths are set before the first sort, which orders rows by arrival.
    retranslate();
    if (m_orderColumn >= 0)
        sortByColumn(m_orderColumn);
}

DeviceTable::~DeviceTable() = default;

// A linear scan returning the first match, so a layout with two columns of one kind only ever uses
// the first.
int DeviceTable::columnOfKind(DeviceColumn::Kind kind) const
{
    for (int column = 0; column < m_layout.columns.size(); ++column) {
        if (m_layout.columns[column].kind == kind)
            return column;
    }
    return -1;
}

// Headers with id 0 keep their literal text. After new labels the widths are measured again, since
// header text length changes with the language.
void DeviceTable::retranslate()
{
    QStringList labels;
    for (const DeviceColumn& column : m_layout.columns)
        labels << (column.headerId > 0 ? langText(column.headerId, column.headerText) : column.headerText);
    m_model->setHorizontalHeaderLabels(labels);
    if (m_resultColumn >= 0) {
        QMutexLocker lock(&m_mutex);
        for (int row = 0; row < m_model->rowCount(); ++row) {
            QStandardItem* item = m_model->item(row, m_resultColumn);
            // An unset role reads as 0, which is None, so rows never marked are skipped.
            const auto result = RowResult(item->data(kResultRole).toInt());
            if (result != RowResult::None)
                item->setText(resultText(result, item->data(kReasonRole).toString()));
        }
    }
    computeBaseWidths();
    fitColumns();
}

// Each column is as wide as its header and a typical value need, measured once per language rather
// than from the rows (measuring 10,000 rows on every change would cost more than the table itself).
void DeviceTable::computeBaseWidths()
{
    QFont bold = m_header->font();
    bold.setBold(true);
    const QFontMetrics headerMetrics(bold);
    const QFontMetrics cellMetrics(m_view->font());
    m_baseWidths.clear();
    for (int column = 0; column < m_layout.columns.size(); ++column) {
        const DeviceColumn& spec = m_layout.columns[column];
        int width = spec.width;
        // Check columns keep their configured width.
        if (spec.kind != DeviceColumn::Kind::Check) {
            const QString header = m_model->headerData(column, Qt::Horizontal).toString();
            const int valueWidth = cellMetrics.horizontalAdvance(spec.sample) + 12;
            // A long header over short values is elided rather than widening the column.
            const int headerWidth = qMin(headerMetrics.horizontalAdvance(header) + 18, qMax(valueWidth, 76));
            width = std::max({width, valueWidth, headerWidth});
        }
        // One entry per layout column, hidden ones included, so the indices line up with columns
        // in fitColumns.
        m_baseWidths << width;
    }
}

// Extra room goes to the value columns in proportion to their width; a narrow view scrolls instead.
void DeviceTable::fitColumns()
{
    int total = 0;
    int growable = 0;
    for (int column = 0; column < m_baseWidths.size(); ++column) {
        if (m_view->isColumnHidden(column))
            continue;
        total += m_baseWidths[column];
        if (m_layout.columns[column].kind == DeviceColumn::Kind::Text)
            growable += m_baseWidths[column];
    }
    const int extra = qMax(0, m_view->viewport()->width() - total - 2);
    for (int column = 0; column < m_baseWidths.size(); ++column) {
        int width = m_baseWidths[column];
        if (growable > 0 && m_layout.columns[column].kind == DeviceColumn::Kind::Text)
            width += extra * width / growable;
        m_view->setColumnWidth(column, width);
    }
}

// A single row goes through insertRows, where a one-row batch keeps dynamic sorting on.
void DeviceTable::insertRow(const DeviceRow& row)
{
    insertRows({row});
}

// Builds one item per column. Items are enabled and selectable but neither editable nor
// user-checkable, so a check state changes only through applyCheckState.
QList<QStandardItem*> DeviceTable::newRowItems(const DeviceRow& row)
{
    QList<QStandardItem*> items;
    items.reserve(m_layout.columns.size());
    for (int column = 0; column < m_layout.columns.size(); ++column) {
        const DeviceColumn& spec = m_layout.columns[column];
        auto* item = new QStandardItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        switch (spec.kind) {
        case DeviceColumn::Kind::Check:
            item->setData(Qt::Unchecked, Qt::CheckStateRole);
            break;
        case DeviceColumn::Kind::WebPage:
            item->setData(webIcon(false), Qt::DecorationRole);
            item->setData(row.webScheme, Qt::UserRole);
            break;
        case DeviceColumn::Kind::Order:
            // Arrival numbers start at 1 and are never reset, not even by deleteAllItem, so later
            // rows always sort after earlier ones.
            item->setData(++m_arrivals, Qt::DisplayRole);
            break;
        case DeviceColumn::Kind::Text: {
            // A row with fewer cells than columns gets an empty DeviceCell here, leaving the
            // remaining Text cells blank.
            const DeviceCell cell = row.cells.value(column);
            item->setText(cell.text);
            if (cell.sortKey.isValid())
                item->setData(cell.sortKey, SortFilterProxyModel::SortKeyRole);
            break;
        }
        // These cells get no data here; Result cells stay empty until markResult writes them.
        case DeviceColumn::Kind::Number:
        case DeviceColumn::Kind::Result:
            break;
        }
        items << item;
    }
    return items;
}

void DeviceTable::insertRows(const QVector<DeviceRow>& rows)
{
    if (rows.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        // Many new rows are sorted and filtered once, not once per row.
        const bool many = rows.size() > 1;
        if (many)
            m_proxy->setDynamicSortFilter(false);
        for (const DeviceRow& row : rows) {
            // A key already indexed, whether from before or from an earlier row of this same
            // batch, rewrites that row instead of adding a second one.
            const QString key = row.cells.value(m_layout.keyColumn).text;
            const int existing = rowOfKey(key);
            if (existing >= 0) {
                writeCells(existing, row);
                continue;
            }
            const QList<QStandardItem*> items = newRowItems(row);
            // The index keeps the key column's item rather than a row number, because item->row()
            // stays correct as other rows are removed.
            m_keyItems.insert(key, items.value(m_layout.keyColumn));
            m_model->appendRow(items);
        }
        // Turning dynamic sorting back on sorts the rows once.
        if (many)
            m_proxy->setDynamicSortFilter(true);
    }
    // Counts go out after the lock is released.
    countsUpdated();
}

// Unlike insertRow, an unknown key adds nothing.
bool DeviceTable::updateRow(const DeviceRow& row)
{
    QMutexLocker lock(&m_mutex);
    const int modelRow = rowOfKey(row.cells.value(m_layout.keyColumn).text);
    if (modelRow < 0)
        return false;
    writeCells(modelRow, row);
    return true;
}

// Only WebPage and Text columns are rewritten; the check state, arrival number and result of the
// row survive an update.
void DeviceTable::writeCells(int modelRow, const DeviceRow& row)
{
    for (int column = 0; column < m_layout.columns.size(); ++column) {
        const DeviceColumn& spec = m_layout.columns[column];
        QStandardItem* item = m_model->item(modelRow, column);
        if (spec.kind == DeviceColumn::Kind::WebPage) {
            if (item->data(Qt::UserRole).toString() != row.webScheme)
                item->setData(row.webScheme, Qt::UserRole);
            continue;
        }
        if (spec.kind != DeviceColumn::Kind::Text)
            continue;
        const DeviceCell cell = row.cells.value(column);
        // Unchanged cells are left alone: every answer of every device ends here, and a needless
        // change would make the proxy sort and filter the row again.
        if (item->text() != cell.text)
            item->setText(cell.text);
        // A cell without a sortKey clears a stored one, since an invalid QVariant differs from it.
        if (spec.sortByKey && item->data(SortFilterProxyModel::SortKeyRole) != cell.sortKey)
            item->setData(cell.sortKey, SortFilterProxyModel::SortKeyRole);
    }
}

void DeviceTable::removeRow(const QString& key)
{
    if (key.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        const int modelRow = rowOfKey(key);
        if (modelRow >= 0) {
            // The checked count drops as soon as the row is removed, whether its model row goes
            // now or at endRemovals.
            if (rowCheckState(modelRow) == Qt::Checked)
                --m_checkedCount;
            // Taking the key out of the index at once makes the row unreachable by key even while
            // its removal waits; the pending set keeps its key item so the row can still be found
            // at endRemovals, when its row number may have changed.
            QStandardItem* keyItem = m_keyItems.take(key);
            if (m_removalDepth > 0)
                m_pendingRemovals.insert(keyItem);
            else
                m_model->removeRow(modelRow);
        }
        // A row may still carry the key when it reached the model some other way: remove it too. Only
        // then does the model hold more rows than the index knows, and only then is the walk needed: a
        // sweep of thousands of rows must not walk the whole table for each of them.
        const bool unindexedRows = m_model->rowCount() - m_pendingRemovals.size() > m_keyItems.size();
        // E.g. 10 model rows, 2 of them pending and 8 indexed: 10 - 2 > 8 is false, so no walk is
        // made.
        for (int row = 0; unindexedRows && row < m_model->rowCount(); ++row) {
            if (cellText(row, m_layout.keyColumn) != key ||
                m_pendingRemovals.contains(m_model->item(row, m_layout.keyColumn)))
                continue;
            // A stray row is logged, and the break removes at most one of them per call.
            zvPrint(m_layout.logTag + QStringLiteral(" delete failed 1 time") +
                    QString(39, QLatin1Char('=')));
            if (rowCheckState(row) == Qt::Checked)
                --m_checkedCount;
            m_model->removeRow(row);
            break;
        }
    }
    // Inside a removal batch, the counts and the repaint wait for endRemovals.
    if (m_removalDepth > 0)
        return;
    countsUpdated();
    m_view->viewport()->update();
}

// Calls nest; only the outermost endRemovals carries out the gathered removals.
void DeviceTable::beginRemovals()
{
    ++m_removalDepth;
}

void DeviceTable::endRemovals()
{
    // An end without a matching begin is ignored, and inner ends only count down.
    if (m_removalDepth == 0 || --m_removalDepth > 0)
        return;
    {
        QMutexLocker lock(&m_mutex);
        QVector<int> rows;
        rows.reserve(m_pendingRemovals.size());
        for (const QStandardItem* item : qAsConst(m_pendingRemovals))
            rows.append(item->row());
        m_pendingRemovals.clear();
        // From the bottom up, so that the rows above keep their numbers; one call per run of neighbours.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        // E.g. rows 9, 8, 7 and 4: the run 9 to 7 goes with removeRows(7, 3), then 4 with
        // removeRows(4, 1).
        for (int first = 0; first < rows.size();) {
            int next = first + 1;
            while (next < rows.size() && rows[next] == rows[next - 1] - 1)
                ++next;
            m_model->removeRows(rows[next - 1], next - first);
            first = next;
        }
    }
    countsUpdated();
    m_view->viewport()->update();
}

// Model, index, pending set and checked count are cleared together, so an endRemovals still open
// afterwards finds nothing to remove.
void DeviceTable::deleteAllItem()
{
    {
        QMutexLocker lock(&m_mutex);
        m_model->removeRows(0, m_model->rowCount());
        m_keyItems.clear();
        m_pendingRemovals.clear();
        m_checkedCount = 0;
    }
    countsUpdated();
}

// False when the key or the column is unknown. An unchanged text returns true without touching the
// item, so the proxy has nothing to sort again.
bool DeviceTable::setCellText(const QString& key, int column, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    const int row = rowOfKey(key);
    QStandardItem* item = row >= 0 ? m_model->item(row, column) : nullptr;
    if (!item)
        return false;
    if (item->text() == text)
        return true;
    // A key kept from the old text would sort the row by what it no longer shows.
    if (m_layout.columns[column].sortByKey)
        item->setData(QVariant(), SortFilterProxyModel::SortKeyRole);
    item->setText(text);
    return true;
}

// An unknown key, or a layout without a Result column, leaves everything as it was.
void DeviceTable::markResult(const QString& key, RowResult result, const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    const int row = rowOfKey(key);
    if (row >= 0 && m_resultColumn >= 0)
        showResult(m_model->item(row, m_resultColumn), result, reason);
}

// An unknown key, or a layout without a Result column, reads as None.
RowResult DeviceTable::resultOf(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const int row = rowOfKey(key);
    const QStandardItem* item =
        row >= 0 && m_resultColumn >= 0 ? m_model->item(row, m_resultColumn) : nullptr;
    return item ? RowResult(item->data(kResultRole).toInt()) : RowResult::None;
}

// invalidate makes the proxy sort and filter every row again; the scroll happens after the lock is
// released.
void DeviceTable::resortAndScrollToTop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_proxy->invalidate();
    }
    m_view->scrollToTop();
}

QString DeviceTable::cellText(const QString& key, int column) const
{
    QMutexLocker lock(&m_mutex);
    return cellText(rowOfKey(key), column);
}

// Proxy rows are whole model rows, so mapping column 0 is enough; a view row outside the proxy
// gives -1.
int DeviceTable::modelRowAt(int viewRow) const
{
    const QModelIndex index = m_proxy->index(viewRow, 0);
    return index.isValid() ? m_proxy->mapToSource(index).row() : -1;
}

// E.g. the third row shown returns 3; a row the search hides has no proxy index and returns 0.
int DeviceTable::viewNumber(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const int row = rowOfKey(key);
    if (row < 0)
        return 0;
    const QModelIndex shown = m_proxy->mapFromSource(m_model->index(row, 0));
    return shown.isValid() ? shown.row() + 1 : 0;
}

int DeviceTable::visibleCount() const
{
    return m_proxy->rowCount();
}

// Read from the index, so rows removed inside an open batch are already absent.
QStringList DeviceTable::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_keyItems.keys();
}

// Takes no lock itself; the locked methods in this file call it while holding m_mutex.
int DeviceTable::rowOfKey(const QString& key) const
{
    const QStandardItem* item = m_keyItems.value(key);
    return item ? item->row() : -1;
}

QString DeviceTable::cellText(int modelRow, int column) const
{
    const QStandardItem* item = m_model->item(modelRow, column);
    return item ? item->text() : QString();
}

// A missing row, or a layout without a Check column, reads as Unchecked.
Qt::CheckState DeviceTable::rowCheckState(int modelRow) const
{
    const QStandardItem* item = m_model->item(modelRow, m_checkColumn);
    return item ? item->checkState() : Qt::Unchecked;
}

// View order comes first. When fewer keys were found than m_checkedCount, the search must be
// hiding some checked rows, and hiddenCheckedKeys adds them.
QStringList DeviceTable::checkedKeys() const
{
    QMutexLocker lock(&m_mutex);
    QStringList keys;
    for (int view = 0; view < m_proxy->rowCount(); ++view) {
        const int row = modelRowAt(view);
        if (rowCheckState(row) == Qt::Checked)
            keys << cellText(row, m_layout.keyColumn);
    }
    if (keys.size() < m_checkedCount)
        keys << hiddenCheckedKeys();
    return keys;
}

// Without search text nothing is hidden, so the walk is skipped. The mutex is recursive, so
// checkedKeys can call this while holding it.
QStringList DeviceTable::hiddenCheckedKeys() const
{
    QMutexLocker lock(&m_mutex);
    QStringList keys;
    if (m_proxy->searchText().isEmpty())
        return keys;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (rowCheckState(row) == Qt::Checked && !m_proxy->mapFromSource(m_model->index(row, 0)).isValid())
            keys << cellText(row, m_layout.keyColumn);
    }
    return keys;
}

// The only place a check state changes: it keeps m_checkedCount in step and swaps the web icon. An
// unchanged state returns early, so the count is never adjusted twice. Callers hold the lock and
// call countsUpdated afterwards.
void DeviceTable::applyCheckState(int modelRow, Qt::CheckState state)
{
    QStandardItem* item = m_model->item(modelRow, m_checkColumn);
    if (!item || item->checkState() == state)
        return;
    m_checkedCount += state == Qt::Checked ? 1 : -1;
    item->setCheckState(state);
    if (QStandardItem* web = m_model->item(modelRow, m_webColumn))
        web->setData(webIcon(state == Qt::Checked), Qt::DecorationRole);
}

void DeviceTable::setRowCheckState(int modelRow, Qt::CheckState state)
{
    {
        QMutexLocker lock(&m_mutex);
        applyCheckState(modelRow, state);
    }
    countsUpdated();
}

// Checked becomes Unchecked; any other state becomes Checked.
void DeviceTable::toggleRowCheck(int modelRow)
{
    setRowCheckState(modelRow, rowCheckState(modelRow) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void DeviceTable::onSelectAllCheckBoxClicked(bool isChecked)
{
    {
        // What the search hides stays as it is: select all means what the user sees.
        QMutexLocker lock(&m_mutex);
        for (int view = 0; view < m_proxy->rowCount(); ++view)
            applyCheckState(modelRowAt(view), isChecked ? Qt::Checked : Qt::Unchecked);
    }
    countsUpdated();
}

// Without a search every row is visible, so comparing counts avoids a walk: e.g. 500 rows with 500
// checked gives true. With a search, each visible row is checked in turn, and an empty view gives
// false.
bool DeviceTable::allVisibleChecked() const
{
    QMutexLocker lock(&m_mutex);
    const int visible = m_proxy->rowCount();
    if (visible == 0)
        return false;
    if (m_proxy->searchText().isEmpty())
        return m_checkedCount == m_model->rowCount();
    for (int view = 0; view < visible; ++view) {
        if (rowCheckState(modelRowAt(view)) != Qt::Checked)
            return false;
    }
    return true;
}

// Persistent indexes follow their row as other rows are removed and become invalid when it goes,
// which reads as -1.
int DeviceTable::lastClickedRow() const
{
    return m_lastClicked.isValid() ? m_lastClicked.row() : -1;
}

int DeviceTable::previousClickedRow() const
{
    return m_previousClicked.isValid() ? m_previousClicked.row() : -1;
}

int DeviceTable::viewPosition(int modelRow) const
{
    return m_proxy->mapFromSource(m_model->index(modelRow, 0)).row();
}

// rowClicked carries the key of the clicked row and the view column, and goes out before the lock
// is taken.
void DeviceTable::tableItemClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QModelIndex source = m_proxy->mapToSource(index.sibling(index.row(), 0));
    emit rowClicked(cellText(source.row(), m_layout.keyColumn), index.column());
    QMutexLocker lock(&m_mutex);
    if (m_lastClicked.isValid())
        m_previousClicked = m_lastClicked;
    m_lastClicked = source;

    // A Shift-click checks every view row from the anchor to the clicked row, both included, and
    // never unchecks any. The anchor stays put, so further Shift-clicks extend from the same row:
    // e.g. anchor at view row 2 and a click at row 5 check rows 2 to 5.
    if (m_shiftHeld && m_rangeAnchor.isValid()) {
        // The anchor is kept as a model index and mapped back to its current view position, so a
        // sort between clicks still spans the right rows.
        const int from = viewPosition(m_rangeAnchor.row());
        const int to = index.row();
        for (int view = qMin(from, to); view <= qMax(from, to); ++view)
            applyCheckState(modelRowAt(view), Qt::Checked);
        lock.unlock();
        countsUpdated();
        return;
    }
    // A plain click makes its row the new anchor and toggles only that row; the lock is released
    // so the counts go out without it held.
    m_rangeAnchor = source;
    lock.unlock();
    toggleRowCheck(source.row());
}

QUrl DeviceTable::webPageUrl(int modelRow) const
{
    const QStandardItem* web = m_model->item(modelRow, m_webColumn);
    const QString scheme = web ? web->data(Qt::UserRole).toString() : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://%2:%3")
                    .arg(scheme, cellText(modelRow, m_layout.addressColumn),
                         cellText(modelRow, m_layout.portColumn)));
}

void DeviceTable::tableItemDblClicked(const QModelIndex& index)
{
    // Without an address column there is no web page; a URL without a host, as an empty address
    // cell gives, is not opened.
    if (!index.isValid() || m_layout.addressColumn < 0)
        return;
    const QUrl url = webPageUrl(m_proxy->mapToSource(index).row());
    if (url.isValid() && !url.host().isEmpty())
        m_openUrl(url);
}

// Applies the same checks as a double click, but reaches the row by key.
void DeviceTable::openWebPage(const QString& key)
{
    const int row = rowOfKey(key);
    if (row < 0 || m_layout.addressColumn < 0)
        return;
    const QUrl url = webPageUrl(row);
    if (url.isValid() && !url.host().isEmpty())
        m_openUrl(url);
}

// The Order column sorts ascending with no indicator; non-Text or unsortable columns only hide the
// indicator and leave the current order as it is.
void DeviceTable::sortByColumn(int nColumnIndex)
{
    if (nColumnIndex < 0 || nColumnIndex >= m_layout.columns.size())
        return;
    const DeviceColumn& spec = m_layout.columns[nColumnIndex];
    if (spec.kind == DeviceColumn::Kind::Order) {
        m_header->setSortIndicatorShown(false);
        m_proxy->sort(nColumnIndex, Qt::AscendingOrder);
    } else if (!spec.sortable || spec.kind != DeviceColumn::Kind::Text) {
        m_header->setSortIndicatorShown(false);
    } else {
        // A header click has already moved the indicator here (and flipped it on a repeated click);
        // a request from elsewhere starts ascending, as a first click does.
        if (m_header->sortIndicatorSection() != nColumnIndex)
            m_header->setSortIndicator(nColumnIndex, Qt::AscendingOrder);
        m_header->setSortIndicatorShown(true);
        m_proxy->sort(nColumnIndex, m_header->sortIndicatorOrder());
    }
    // m_sortFlag flips on a repeated request for the same non-Order column and is reset by any
    // other.
    m_sortFlag =
        nColumnIndex == m_lastSortColumn && spec.kind != DeviceColumn::Kind::Order ? !m_sortFlag : false;
    m_lastSortColumn = nColumnIndex;
    // The running numbers follow the view order by themselves; only the view needs repainting.
    m_view->viewport()->update();
}

// The text is trimmed, so a search of only spaces becomes empty.
void DeviceTable::searchItem(const QString& strToSearch)
{
    {
        QMutexLocker lock(&m_mutex);
        m_proxy->setSearchText(strToSearch.trimmed());
    }
    emit searchThingChange();
    countsUpdated();
}

// Besides returning the row count it resyncs the header box and emits countsChanged.
int DeviceTable::modelCount()
{
    countsUpdated();
    return m_model->rowCount();
}

// The header box mirrors allVisibleChecked without emitting toggled; countsChanged reports the
// model's row count and the checked count.
void DeviceTable::countsUpdated()
{
    m_header->setChecked(allVisibleChecked());
    emit countsChanged(m_model->rowCount(), m_checkedCount);
}

// Shift is tracked from its key presses and releases, read again from the modifiers of each mouse
// press, and cleared on focus loss; a resize of the viewport refits the columns. No event is
// consumed here.
bool DeviceTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Shift)
            m_shiftHeld = event->type() == QEvent::KeyPress;
    } else if (event->type() == QEvent::MouseButtonPress) {
        m_shiftHeld = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
    } else if (event->type() == QEvent::FocusOut) {
        m_shiftHeld = false;
    } else if (event->type() == QEvent::Resize && watched == m_view->viewport()) {
        fitColumns();
    }
    return QWidget::eventFilter(watched, event);
}
