#include "nvr/ui/NvrTableColumn.h"

DeviceColumn nvrTableColumn(DeviceColumn::Kind kind, int headerId, const char* header, const char* sample,
                            int width)
{
    DeviceColumn c;
    c.kind = kind;
    c.headerId = headerId;
    c.headerText = QString::fromLatin1(header);
    c.sample = QString::fromLatin1(sample);
    c.width = width;
    const bool special = kind != DeviceColumn::Kind::Text;
    c.sortable = !special || kind == DeviceColumn::Kind::Order;
    c.searchable = !special;
    return c;
}
