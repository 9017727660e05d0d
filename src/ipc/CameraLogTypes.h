#pragma once

#include <QString>
#include <QStringList>

// The main types of a camera's log and their sub-type codes; the catalogue text of a code is id
// 31000 + code.
namespace CameraLogTypes {

constexpr int kMainTypeCount = 5; // "all" and the four main types
constexpr int kTextBase = 31000;

// The first sub-type code of the main type at this box index (10 for "all").
int subTypeBase(int mainIndex);
// How many sub-type codes follow the base (0 for "all").
int subTypeCount(int mainIndex);
// The sub type a query uses for the sub-type box index: 10 (all) for index 0.
int subTypeFor(int mainIndex, int subIndex);

} // namespace CameraLogTypes

// Whether a camera's platform can hand out its files: a model of at least 5 characters ending in one
// of the platform's letters, "-SP" or "G1", or one containing one of the platform model codes (product
// data, empty unless configured). Other cameras are "TI" cameras.
namespace CameraPlatform {

bool supportsFiles(const QString& model, const QStringList& modelCodes);
// The platform model codes configured in "setting.cfg" ("CameraLog/PlatformModelCodes", comma-separated).
QStringList configuredModelCodes();

} // namespace CameraPlatform
