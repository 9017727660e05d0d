/*
 * Builds recorder table columns and fills recorder table rows from a ZvNvrCtrl, for the two
 * recorder pages.
 */
#include "nvr/ui/NvrTableColumn.h"

#include "discovery/records/ZvNvrCtrl.h"

DeviceColumn nvrTableColumn(DeviceColumn::Kind kind, int headerId, const char* header, const char* sample,
                            int width)
{
    DeviceColumn c;
    c.kind = kind;
    c.headerId = headerId;
    c.headerText = QString::fromLatin1(header);
    c.sample = QString::fromLatin1(sample);
    c.width = width;
    // Text and order columns are sortable. Only text columns are searchable.
    const bool special = kind != DeviceColumn::Kind::Text;
    c.sortable = !special || kind == DeviceColumn::Kind::Order;
    c.searchable = !special;
    return c;
}

// The row gets columns.count cells. Each field is written to its column index, and an index below
// zero leaves that field out.
DeviceRow nvrRow(const ZvNvrCtrl& nvr, const NvrRowColumns& columns)
{
    DeviceRow row;
    row.cells.resize(columns.count);
    const auto set = [&row](int column, const QString& text) {
        if (column >= 0)
            row.cells[column].text = text;
    };
    set(columns.name, nvr.deviceName());
    set(columns.mac, nvr.mac());
    set(columns.address, nvr.ipv4Address());
    set(columns.port, QString::number(nvr.httpPort()));
    set(columns.httpPort, QString::number(nvr.httpPort()));
    set(columns.netmask, nvr.subnetMask());
    set(columns.gateway, nvr.gateway());
    set(columns.model, nvr.model());
    set(columns.version, nvr.software());
    set(columns.uptime, nvr.runtime());
    return row;
}
