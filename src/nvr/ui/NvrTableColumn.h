#pragma once

#include "widgets/ui/DeviceTable.h"

// One column of a recorder page's table: only value columns (and the arrival order) sort, only value
// columns are searched.
DeviceColumn nvrTableColumn(DeviceColumn::Kind kind, int headerId, const char* header, const char* sample,
                            int width = 60);
