#pragma once

#include <QString>

// A camera's interface version ("2.4.02") decides which calls it understands. Versions are compared
// field by field as numbers, so "2.10.01" is newer than "2.4.02"; a missing field counts as 0 and a
// field that is not a number as 0 too.
namespace InterfaceVersion {

constexpr const char* kPasswordAndReset = "2.4.01";
constexpr const char* kAudioOptions = "2.4.02";
constexpr const char* kSystemDateForm = "2.4.03";
// From this version on a camera takes its stream settings through the current calls, which also carry
// the record stream type of events; older ones through the calls for old firmware.
constexpr const char* kNewVideoInterface = "2.4.01";
// From this version on, a camera of the file-serving platform denoises in three dimensions.
constexpr const char* kThreeDimensionalDnr = "2.4.04";

// Negative, 0 or positive as a is older than, equal to or newer than b.
int compare(const QString& a, const QString& b);
bool atLeast(const QString& version, const char* threshold);

} // namespace InterfaceVersion
