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
    QString logTag; // in front of " delete failed 1 time" in the debug log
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

// The table of one device page: model, proxy, header and view, with the check, click, sort, search
// and delete bookkeeping that every device page shares. Pages give their own column layout and turn
// their device records into DeviceRows.
class DeviceTable : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceTable(DeviceTableLayout layout, QWidget* parent = nullptr);
    ~DeviceTable() override;

    const DeviceTableLayout& layout() const { return m_layout; }
    CenterItemModel* model() const { return m_model; }
    SortFilterProxyModel* proxy() const { return m_proxy; }
    QTableView* view() const { return m_view; }
    CheckedHeader* header() const { return m_header; }
    // Guards the model against workers reading the checked rows.
    QRecursiveMutex& mutex() { return m_mutex; }

    // Adds a device; a row with the same key is rewritten instead (a device is never listed twice).
    void insertRow(const DeviceRow& row);
    // Rewrites the cells of the row with the same key; false when there is none.
    bool updateRow(const DeviceRow& row);
    // Removes the row with the key, checking once more that no row still carries it.
    void removeRow(const QString& key);
    // Removals between these two calls (a sweep of many devices) are gathered and done at the end as
    // runs of neighbouring rows: the proxy and the view then react once per run instead of once per row,
    // which for tens of thousands of rows is the difference between a blink and a frozen window.
    void beginRemovals();
    void endRemovals();

    int checkedCount() const { return m_checkedCount; }
    QStringList checkedKeys();
    int rowOfKey(const QString& key) const; // model row, -1 when absent
    QString cellText(int modelRow, int column) const;
    Qt::CheckState rowCheckState(int modelRow) const;
    void setRowCheckState(int modelRow, Qt::CheckState state);
    void toggleRowCheck(int modelRow);

    int lastClickedRow() const;
    int previousClickedRow() const;
    void setShiftHeld(bool held) { m_shiftHeld = held; }
    // The address a double click on the row opens.
    QUrl webPageUrl(int modelRow) const;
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
    void countsChanged(int total, int checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int columnOfKind(DeviceColumn::Kind kind) const;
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
    QRecursiveMutex m_mutex;
    QHash<QString, QStandardItem*> m_keyItems;
    int m_removalDepth = 0;
    QSet<QStandardItem*> m_pendingRemovals; // key items of rows removed while m_removalDepth > 0
    int m_checkColumn = -1;
    int m_webColumn = -1;
    int m_orderColumn = -1;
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
