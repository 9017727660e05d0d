#pragma once

#include "widgets/ui/DeviceTable.h"

class IpcDeviceLists;
class ZvIpcInfoEx;

// A camera value that a camera page can show in a column.
enum class IpcField
{
    None, // the column is not a camera value (check box, number, web page, arrival order)
    DeviceName,
    Status,
    Mac,
    Address,
    Port,
    Netmask,
    Gateway,
    Dns,
    Model,
    Uptime,
    Version,
    Hardware,
    OemModel,
    SerialNumber,
};

struct IpcTableColumn
{
    DeviceColumn column;
    IpcField field = IpcField::None;
};

// The device table of a camera page: the shared table machinery fed by the camera list signals,
// with the page's own columns.
class IpcDeviceTable : public DeviceTable
{
    Q_OBJECT

public:
    IpcDeviceTable(const QVector<IpcTableColumn>& columns, const QString& logTag, QWidget* parent = nullptr);

    // The columns of the network page, the reference layout of the camera tables: the 16 of the camera
    // table and the result of the last batch operation.
    static QVector<IpcTableColumn> networkPageColumns();

    // Connects the table to the full (or the filtered) camera list and fills it with what the lists
    // already hold. A filtered table also drops the cameras that leave the filtered list.
    void attach(IpcDeviceLists* lists, bool filtered);
    // Shows the other list: drops every row and attaches again.
    void reattach(IpcDeviceLists* lists, bool filtered);
    DeviceRow rowFor(const ZvIpcInfoEx& item) const;

    // The column of a camera value, -1 when the table does not show it.
    int columnOf(IpcField field) const { return m_fields.indexOf(field); }

    // "1d 02:03:04" for a running time in seconds.
    static QString uptimeText(qint64 seconds);

    void retranslate() override;

public slots:
    void insertItem(ZvIpcInfoEx* item);
    void insertItems(const QList<ZvIpcInfoEx*>& items);
    // Rewrites the camera's row, or adds it when the table does not have it (a camera that came back
    // into a list is announced by its next answer).
    void updateItem(ZvIpcInfoEx* item);
    void deleteItem(ZvIpcInfoEx* item);

private:
    static DeviceTableLayout layoutOf(const QVector<IpcTableColumn>& columns, const QString& logTag);

    QVector<IpcField> m_fields;
    // Looked up once per language, not once per row.
    QString m_activeText;
    QString m_inactiveText;
};
