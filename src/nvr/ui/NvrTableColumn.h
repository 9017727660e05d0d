#pragma once

#include "widgets/ui/DeviceTable.h"

// One column of a recorder page's table: only value columns (and the arrival order) sort, only value
// columns are searched.
DeviceColumn nvrTableColumn(DeviceColumn::Kind kind, int headerId, const char* header, const char* sample,
                            int width = 60);

class ZvNvrCtrl;

// Where a recorder page's table shows each of a recorder's values (-1: not shown), and how many
// columns a row has.
struct NvrRowColumns
{
    int count = 0;
    int name = -1;
    int mac = -1;
    int address = -1;
    int port = -1;
    int httpPort = -1;
    int netmask = -1;
    int gateway = -1;
    int model = -1;
    int version = -1;
    int uptime = -1;
};

// A recorder's row for one of the pages' tables. Our recorders serve the library and the web pages on
// one port, so the port columns both show the HTTP port.
DeviceRow nvrRow(const ZvNvrCtrl& nvr, const NvrRowColumns& columns);
