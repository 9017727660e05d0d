#pragma once

#include "calculator/CalculatorTypes.h"
#include "calculator/DiskFormulas.h"

#include <optional>

// Parsers of the calculator inputs given as text (command line): each accepts exactly the values the
// pages offer and says what is wrong otherwise.
namespace CalcArguments {

// Largest group count a row takes (the pages' spin boxes).
constexpr int maxGroupCount = 20000;

// "KBPS" (continuous recording) or "KBPS:EVENT%" (event recording, "%" optional); KBPS from the
// bitrate ladder, EVENT 10 to 100 in steps of 10.
std::optional<DiskFormulas::ChannelRow> parseDiskChannel(const QString& text, QString& error);

// "MODEL:COUNT" with a catalogue model.
std::optional<IPCCalculateTableData> parseRecorderGroup(const QString& text, int rowNumber, QString& error);

// "PRIMARY+SECONDARY:COUNT": PRIMARY from the bitrate ladder or 0 (no primary stream), SECONDARY from
// the secondary ladder.
std::optional<TableData> parseCameraGroup(const QString& text, int rowNumber, QString& error);

// A bitrate from the primary ladder, or one from the secondary ladder.
std::optional<int> parsePrimaryRate(const QString& text, QString& error);
std::optional<int> parseSecondaryRate(const QString& text, QString& error);

// A digits-only number as the pages' fields take it; digits beyond the 64-bit range read as the
// largest value, which every limit then refuses.
std::optional<qint64> parseDigits(const QString& text);

} // namespace CalcArguments
