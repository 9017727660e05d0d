#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QRecursiveMutex>
#include <QSet>
#include <QUrl>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>

class CenterItemModel;
class CheckedHeader;
class QStandardItem;
class QTableView;
class SortFilterProxyModel;

// One column of a device table.
struct DeviceColumn
{
    enum class Kind
    {
        Check,   // the row's check box
        Number,  // running number in view order
        Text,    // a value of the device
        WebPage, // web page icon, gold or blue with the check state
        Order,   // hidden arrival order, the default sort
        Result,  // outcome of the last batch operation on the row
    };
    Kind kind = Kind::Text;
    int headerId = 0; // catalogue id of the header text (0: no header text)
    QString headerText;
    int width = 60; // least width in pixels
    QString sample; // a typical value: the column is made wide enough for it
    bool sortable = true;
    bool searchable = true;
    bool sortByKey = false; // sort by the cell's numeric key rather than its text
};

// Which columns a device page shows; the key column (the MAC) identifies a row.
struct DeviceTableLayout
{
    QVector<DeviceColumn> columns;
    int keyColumn = -1;
    int addressColumn = -1; // the web page opened by a double click: address and port
    int portColumn = -1;
    QString logTag;            // in front of " delete failed 1 time" in the debug log
    int resultShownAfter = -1; // the column after which the Result column is shown (-1: where it is)
};

struct DeviceCell
{
    QString text;
    QVariant sortKey;
};

// The cells of one device, one per column of the layout (non-Text columns are ignored).
struct DeviceRow
{
    QVector<DeviceCell> cells;
    QString webScheme = QStringLiteral("http");
};

// Where a batch operation stands for one row.
enum class RowResult
{
    None,
    Pending,
    Succeeded,
    Failed,
};

// The table of one device page, with the check, click, sort, search and delete bookkeeping that every
// device page shares. Pages give their own column layout, turn their device records into DeviceRows
// and reach rows by key only: the model, the view and the lock that guards them stay inside.
class DeviceTable : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceTable(DeviceTableLayout layout, QWidget* parent = nullptr);
    ~DeviceTable() override;

    const DeviceTableLayout& layout() const { return m_layout; }
    int columnOfKind(DeviceColumn::Kind kind) const;

    // Adds a device; a row with the same key is rewritten instead (a device is never listed twice).
    void insertRow(const DeviceRow& row);
    // Adds many devices in one go (one flush of a device list): the view sorts and filters once.
    void insertRows(const QVector<DeviceRow>& rows);
    // Rewrites the cells of the row with the same key; false when there is none.
    bool updateRow(const DeviceRow& row);
    // Removes the row with the key, checking once more that no row still carries it.
    void removeRow(const QString& key);
    // Writes one cell of the device with this key; false when there is no such row.
    bool setCellText(const QString& key, int column, const QString& text);
    // Shows where a batch operation stands for the device (the Result column); reason explains a failure.
    void markResult(const QString& key, RowResult result, const QString& reason = QString());
    RowResult resultOf(const QString& key) const;
    // Sorts again after cells changed under the current order and shows the top of the table.
    void resortAndScrollToTop();
    // Removals between these two calls (a sweep of many devices) are gathered and done at the end as
    // runs of neighbouring rows: the proxy and the view then react once per run instead of once per row,
    // which for tens of thousands of rows is the difference between a blink and a frozen window.
    void beginRemovals();
    void endRemovals();

    int checkedCount() const { return m_checkedCount; }
    // Every row the search lets through is checked (and there is at least one).
    bool allVisibleChecked() const;
    // The checked devices: the rows the view shows in view order, then those the search hides.
    QStringList checkedKeys() const;
    // The checked devices the search hides.
    QStringList hiddenCheckedKeys() const;
    // Rows the search lets through.
    int visibleCount() const;
    // Every row's key, in no particular order.
    QStringList keys() const;
    int rowOfKey(const QString& key) const; // model row, -1 when absent
    QString cellText(int modelRow, int column) const;
    QString cellText(const QString& key, int column) const;
    // Model row of the row shown at a view position, -1 when none.
    int modelRowAt(int viewRow) const;
    // The running number the row shows (its view position + 1); 0 when the search hides it.
    int viewNumber(const QString& key) const;
    Qt::CheckState rowCheckState(int modelRow) const;
    void setRowCheckState(int modelRow, Qt::CheckState state);
    void toggleRowCheck(int modelRow);

    int lastClickedRow() const;
    int previousClickedRow() const;
    void setShiftHeld(bool held) { m_shiftHeld = held; }
    // The address a double click on the row opens.
    QUrl webPageUrl(int modelRow) const;
    // Opens the device's web page in the browser.
    void openWebPage(const QString& key);
    // Replaces the browser launch (tests).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    // Header texts from the catalogue, after a language change.
    virtual void retranslate();

public slots:
    void deleteAllItem();
    void searchItem(const QString& strToSearch);
    int modelCount();
    void sortByColumn(int nColumnIndex);
    void tableItemClicked(const QModelIndex& index);
    void tableItemDblClicked(const QModelIndex& index);
    void onSelectAllCheckBoxClicked(bool isChecked);

signals:
    void searchThingChange();
    // A click on a cell of the device with this key.
    void rowClicked(const QString& key, int column);
    void countsChanged(int total, int checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QStandardItem*> newRowItems(const DeviceRow& row);
    void writeCells(int modelRow, const DeviceRow& row);
    void applyCheckState(int modelRow, Qt::CheckState state);
    int viewPosition(int modelRow) const;
    void countsUpdated();
    void computeBaseWidths();
    void fitColumns();

    DeviceTableLayout m_layout;
    CenterItemModel* m_model = nullptr;
    SortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_view = nullptr;
    CheckedHeader* m_header = nullptr;
    // Guards the model against workers reading the checked rows.
    mutable QRecursiveMutex m_mutex;
    QHash<QString, QStandardItem*> m_keyItems;
    int m_removalDepth = 0;
    QSet<QStandardItem*> m_pendingRemovals; // key items of rows removed while m_removalDepth > 0
    int m_checkColumn = -1;
    int m_webColumn = -1;
    int m_orderColumn = -1;
    int m_resultColumn = -1;
    int m_checkedCount = 0;
    qint64 m_arrivals = 0;
    QPersistentModelIndex m_lastClicked;
    QPersistentModelIndex m_previousClicked;
    QPersistentModelIndex m_rangeAnchor;
    bool m_shiftHeld = false;
    int m_lastSortColumn = -1;
    bool m_sortFlag = false;
    std::function<bool(const QUrl&)> m_openUrl;
    QVector<int> m_baseWidths;
};
