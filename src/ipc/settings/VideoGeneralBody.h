#pragma once

#include "sdk/ZvIpcSdk.h"

#include <QJsonObject>
#include <QVector>

// The "streamList" of the camera's JSON stream settings write: one object per stream ("mainStream",
// "subStream", "thirdStream") with the page's values; only the sub and third streams carry "enable".
// records[i] is stream i; at most three are used.
QJsonObject videoGeneralStreamList(const QVector<Zv_Ipc_VideoConfig>& records);
