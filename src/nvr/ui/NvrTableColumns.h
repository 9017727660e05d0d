#pragma once

#include "widgets/ui/DeviceTable.h"

// A column of the recorder pages' tables: text columns sort and search, the special ones only sort
// when they are the arrival order.
DeviceColumn nvrTableColumn(DeviceColumn::Kind kind, int headerId, const char* header, const char* sample,
                            int width = 60);
