/*
 * Builds camera device tables on top of the shared DeviceTable. A list of IpcTableColumn pairs is
 * split into a DeviceTableLayout for the base class and a parallel vector of camera fields kept in
 * m_fields, so column i of the table always matches m_fields[i]. rowFor reads that vector to fill
 * one cell per column from a camera record, and the item slots turn camera-list signals into row
 * inserts, rewrites and removals keyed by MAC. attach wires those signals and loads what the list
 * already holds; reattach first drops the old connections and rows. retranslate refreshes the
 * cached Status texts and rewrites Status cells still showing the old ones.
 */
#include "ipc/ui/IpcDeviceTable.h"

#include "base/Language.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvIpcInfoEx.h"
#include "widgets/ui/models/SortFilterProxyModel.h"

namespace {

// A searchable text column bound to one camera field; sortByKey is passed as true for the address,
// netmask, gateway and uptime columns, whose cells rowFor gives a sortKey.
IpcTableColumn textColumn(IpcField field, int headerId, const char* header, const char* sample,
                          bool sortByKey = false)
{
    IpcTableColumn column;
    column.field = field;
    column.column.kind = DeviceColumn::Kind::Text;
    column.column.headerId = headerId;
    column.column.headerText = QString::fromLatin1(header);
    column.column.sample = QString::fromLatin1(sample);
    column.column.sortByKey = sortByKey;
    return column;
}

// A column that shows no camera value (its field stays None) and has a fixed width; of these kinds
// only Order is sortable, and none is searchable.
IpcTableColumn specialColumn(DeviceColumn::Kind kind, int headerId, const char* header, int width)
{
    IpcTableColumn column;
    column.column.kind = kind;
    column.column.headerId = headerId;
    column.column.headerText = QString::fromLatin1(header);
    column.column.width = width;
    column.column.sortable = kind == DeviceColumn::Kind::Order;
    column.column.searchable = false;
    return column;
}

// Built as a special column, so it is neither sortable nor searchable, with a sample text added on
// top.
IpcTableColumn resultColumn()
{
    IpcTableColumn column = specialColumn(DeviceColumn::Kind::Result, 990834, "Result", 90);
    column.column.sample = QStringLiteral("Failed: timed out");
    return column;
}

} // namespace

// The layout is built by a static helper because the base class needs it before this object's
// members exist; m_fields is then filled in the same order as the layout's columns.
IpcDeviceTable::IpcDeviceTable(const QVector<IpcTableColumn>& columns, const QString& logTag, QWidget* parent)
    : DeviceTable(layoutOf(columns, logTag), parent)
{
    for (const IpcTableColumn& column : columns)
        m_fields << column.field;
    // Must run before any rowFor call, since rowFor copies m_activeText and m_inactiveText into
    // Status cells and both start empty.
    retranslate();
}

void IpcDeviceTable::retranslate()
{
    DeviceTable::retranslate();
    // The old texts are kept so that cells written under the previous language can still be
    // recognised after the cached texts change.
    const QString previousActive = m_activeText;
    const QString previousInactive = m_inactiveText;
    m_activeText = langText(32018, QStringLiteral("active"));
    m_inactiveText = langText(32019, QStringLiteral("Inactive"));
    // A table without a Status column has nothing to rewrite.
    const int status = m_fields.indexOf(IpcField::Status);
    if (status < 0)
        return;
    for (const QString& key : keys()) {
        // Other texts (a row marked modified) are the page's and stay as they are.
        const QString text = cellText(key, status);
        // Matching is by exact text, so only cells holding one of the two previous status words
        // are replaced.
        if (text == previousActive)
            setCellText(key, status, m_activeText);
        else if (text == previousInactive)
            setCellText(key, status, m_inactiveText);
    }
}

// Copies each DeviceColumn in order and notes where the MAC (the row key), address, port and
// status columns sit, with the result column placed after Status. For the network page this gives
// Status 3, Mac 4, Address 5, Port 6. A field given twice keeps its last index; a field that is
// absent leaves the layout's default.
DeviceTableLayout IpcDeviceTable::layoutOf(const QVector<IpcTableColumn>& columns, const QString& logTag)
{
    DeviceTableLayout layout;
    layout.logTag = logTag;
    for (int i = 0; i < columns.size(); ++i) {
        layout.columns << columns[i].column;
        if (columns[i].field == IpcField::Mac)
            layout.keyColumn = i;
        else if (columns[i].field == IpcField::Address)
            layout.addressColumn = i;
        else if (columns[i].field == IpcField::Port)
            layout.portColumn = i;
        else if (columns[i].field == IpcField::Status)
            layout.resultShownAfter = i;
    }
    return layout;
}

// Seventeen entries in display order; the check box, number, web page, order and result columns
// carry no camera field.
QVector<IpcTableColumn> IpcDeviceTable::networkPageColumns()
{
    using Kind = DeviceColumn::Kind;
    return {
        specialColumn(Kind::Check, 0, "", 26),
        specialColumn(Kind::Number, 20065, "No.", 40),
        textColumn(IpcField::DeviceName, 20000, "Device Name", "Camera Lobby"),
        textColumn(IpcField::Status, 111001, "Status", "Inactive"),
        textColumn(IpcField::Mac, 20001, "MAC", "00:00:00:00:00:00"),
        textColumn(IpcField::Address, 20002, "IP", "198.168.100.100", true),
        textColumn(IpcField::Port, 20003, "Port", "00000"),
        textColumn(IpcField::Netmask, 20004, "Netmask", "255.255.255.0", true),
        textColumn(IpcField::Gateway, 20005, "Gateway", "198.168.100.100", true),
        textColumn(IpcField::Model, 20006, "Model", "KX-IPC-0000"),
        textColumn(IpcField::Uptime, 20031, "Run-up Time", "00d 00:00:00", true),
        textColumn(IpcField::Version, 20007, "Version", "V0.0.0 build 000000"),
        textColumn(IpcField::Hardware, 63038, "Hardware Version", "V0.0"),
        specialColumn(Kind::WebPage, 63039, "Webpage", 56),
        textColumn(IpcField::SerialNumber, 110009, "SN", "KX0000000000"),
        specialColumn(Kind::Order, 0, "", 0),
        resultColumn(),
    };
}

// Negative input is clamped to zero. Example: 93784 s gives days 1, hours (93784/3600)%24 = 2,
// minutes 1563%60 = 3, seconds 4, so "1d 02:03:04"; under one day the "Nd " part is left out,
// giving "02:03:04".
QString IpcDeviceTable::uptimeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 days = seconds / 86400;
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
                              .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return days > 0 ? QStringLiteral("%1d %2").arg(days).arg(clock) : clock;
}

// One cell per entry of m_fields; a column whose field is None keeps an empty cell.
DeviceRow IpcDeviceTable::rowFor(const ZvIpcInfoEx& item) const
{
    DeviceRow row;
    row.cells.resize(m_fields.size());
    // A camera that serves only HTTPS is opened on its HTTPS port.
    const bool httpsOnly = !item.httpEnable() && item.httpsEnable();
    // The scheme and the Port column below both follow httpsOnly, so the shown port belongs to the
    // scheme used for the web page.
    row.webScheme = httpsOnly ? QStringLiteral("https") : QStringLiteral("http");
    for (int column = 0; column < m_fields.size(); ++column) {
        DeviceCell& cell = row.cells[column];
        switch (m_fields[column]) {
        case IpcField::None:
            break;
        case IpcField::DeviceName:
            cell.text = item.deviceName();
            break;
        case IpcField::Status:
            // Only an activeStatus of 1 counts as active; every other value shows the inactive
            // text.
            cell.text = item.activeStatus() == 1 ? m_activeText : m_inactiveText;
            break;
        case IpcField::Mac:
            cell.text = item.mac();
            break;
        case IpcField::Address:
            cell.text = item.ipv4Address();
            // The cell also gets a sortKey from dottedSortKey, which its column sorts by instead
            // of the plain text.
            cell.sortKey = SortFilterProxyModel::dottedSortKey(cell.text);
            break;
        case IpcField::Port:
            cell.text = QString::number(httpsOnly ? item.httpsPort() : item.httpPort());
            break;
        case IpcField::Netmask:
            cell.text = item.subnetMask();
            cell.sortKey = SortFilterProxyModel::dottedSortKey(cell.text);
            break;
        case IpcField::Gateway:
            cell.text = item.gateway();
            cell.sortKey = SortFilterProxyModel::dottedSortKey(cell.text);
            break;
        case IpcField::Dns:
            cell.text = item.dns();
            break;
        case IpcField::Model:
            cell.text = item.model();
            break;
        case IpcField::Uptime: {
            const qint32 seconds = item.runtime();
            cell.text = uptimeText(seconds);
            // The raw seconds serve as the sort key so that ordering follows the running time
            // rather than the formatted text, where "1d 00:00:00" would sort before "23:00:00".
            cell.sortKey = seconds;
            break;
        }
        case IpcField::Version:
            cell.text = item.software();
            break;
        case IpcField::Hardware:
            cell.text = item.hardware();
            break;
        case IpcField::OemModel:
            cell.text = item.oemModel();
            break;
        case IpcField::SerialNumber:
            cell.text = item.serialNumber();
            break;
        }
    }
    return row;
}

// A null item is ignored.
void IpcDeviceTable::insertItem(ZvIpcInfoEx* item)
{
    if (item)
        insertRow(rowFor(*item));
}

// Null items are skipped and the remaining rows reach the base class in a single insertRows call.
void IpcDeviceTable::insertItems(const QList<ZvIpcInfoEx*>& items)
{
    QVector<DeviceRow> rows;
    rows.reserve(items.size());
    for (const ZvIpcInfoEx* item : items) {
        if (item)
            rows.append(rowFor(*item));
    }
    insertRows(rows);
}

void IpcDeviceTable::updateItem(ZvIpcInfoEx* item)
{
    // Uses the same insertRow call as insertItem; a null item is ignored.
    if (item)
        insertRow(rowFor(*item));
}

void IpcDeviceTable::deleteItem(ZvIpcInfoEx* item)
{
    // Rows are removed by MAC, the table's key column.
    if (item)
        removeRow(item->mac());
}

// Removing every connection from these lists to this table first keeps the connections of an
// earlier attach, filtered or not, from stacking with the new ones. Clearing the rows lets
// attach's bulk load start from an empty table.
void IpcDeviceTable::reattach(IpcDeviceLists* lists, bool filtered)
{
    disconnect(lists, nullptr, this, nullptr);
    deleteAllItem();
    attach(lists, filtered);
}

void IpcDeviceTable::attach(IpcDeviceLists* lists, bool filtered)
{
    // A filtered table listens to the filtered insert, update and delete signals; both modes also
    // take the full list's delete, sweep and clear-all signals below.
    if (filtered) {
        connect(lists, &IpcDeviceLists::insertFilterIpcItems, this, &IpcDeviceTable::insertItems);
        connect(lists, &IpcDeviceLists::updateFilterIpcItem, this, &IpcDeviceTable::updateItem);
        connect(lists, &IpcDeviceLists::deleteFilterIpcItem, this, &IpcDeviceTable::deleteItem);
    } else {
        connect(lists, &IpcDeviceLists::insertIpcItems, this, &IpcDeviceTable::insertItems);
        connect(lists, &IpcDeviceLists::updateIpcItem, this, &IpcDeviceTable::updateItem);
    }
    // Sweep start and end are passed to the base class's beginRemovals and endRemovals, around the
    // deletions that arrive between them.
    connect(lists, &IpcDeviceLists::sweepStarted, this, &DeviceTable::beginRemovals);
    connect(lists, &IpcDeviceLists::deleteIpcItem, this, &IpcDeviceTable::deleteItem);
    connect(lists, &IpcDeviceLists::sweepFinished, this, &DeviceTable::endRemovals);
    connect(lists, &IpcDeviceLists::deleteAllIpcItem, this, &IpcDeviceTable::deleteAllItem);
    // The current contents are loaded after connecting, and later changes arrive through the
    // signals.
    insertItems(filtered ? lists->filteredItems() : lists->allItems());
}
