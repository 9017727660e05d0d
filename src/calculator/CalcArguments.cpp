/*
 * Turns command-line text into the calculators' row records, checking each value against the same
 * bitrate ladders, count limit and recorder catalogue the pages use. parseDigits is the shared
 * number reader; ladderRate and splitCount build on it, and the public parsers combine them. Each
 * parser stops at the first bad part, writes a one-line reason into error and returns nullopt. No
 * state is kept between calls.
 */
#include "calculator/CalcArguments.h"

#include "calculator/BitrateTables.h"
#include "calculator/RecorderCatalogue.h"

#include <limits>

namespace CalcArguments {

std::optional<qint64> parseDigits(const QString& text)
{
    // An empty field is refused here, not read as zero.
    if (text.isEmpty())
        return std::nullopt;
    // Signs, spaces and decimal points are refused by this loop, so toLongLong below can only fail
    // on overflow.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Overflowing digits, e.g. twenty nines, become the qint64 maximum, which every later range
    // check refuses.
    return ok ? value : std::numeric_limits<qint64>::max();
}

namespace {
// Accepts an optional case-insensitive "kbps" suffix, so "2048kbps" and "2048" read the same.
std::optional<int> ladderRate(const QString& text, const QVector<int>& ladder, const char* what,
                              QString& error)
{
    QString digits = text;
    if (digits.endsWith(QLatin1String("kbps"), Qt::CaseInsensitive))
        digits.chop(4);
    const std::optional<qint64> value = parseDigits(digits);
    // The value is clamped to the int range before the ladder lookup, so a huge number cannot wrap
    // round onto a ladder entry.
    if (value && ladder.contains(int(qMin<qint64>(*value, std::numeric_limits<int>::max()))))
        return int(*value);
    QStringList allowed;
    for (int kbps : ladder)
        allowed << QString::number(kbps);
    // The error quotes the text as typed, suffix included, and lists the whole ladder.
    error = QStringLiteral("%1 '%2' is not one of %3")
                .arg(QLatin1String(what), text, allowed.join(QLatin1Char(' ')));
    return std::nullopt;
}

// Splits "VALUE:COUNT" at the last colon and reads COUNT.
bool splitCount(const QString& text, QString& value, int& count, QString& error)
{
    // Splitting at the last colon lets VALUE hold colons: "A:B:3" gives value "A:B" and count 3.
    // Text without any colon is refused.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    const std::optional<qint64> parsed = colon < 0 ? std::nullopt : parseDigits(text.mid(colon + 1));
    // A count of 0 is accepted; only missing, non-digit or too-large counts fail.
    if (!parsed || *parsed > maxGroupCount) {
        error =
            QStringLiteral("'%1': expected ...:COUNT with COUNT from 0 to %2").arg(text).arg(maxGroupCount);
        return false;
    }
    value = text.left(colon);
    count = int(*parsed);
    return true;
}
} // namespace

std::optional<int> parsePrimaryRate(const QString& text, QString& error)
{
    return ladderRate(text, BitrateTables::primaryLadder(), "primary bitrate", error);
}

std::optional<int> parseSecondaryRate(const QString& text, QString& error)
{
    return ladderRate(text, BitrateTables::secondaryLadder(), "secondary bitrate", error);
}

std::optional<DiskFormulas::ChannelRow> parseDiskChannel(const QString& text, QString& error)
{
    // The first colon is used here, unlike splitCount, because KBPS never holds one.
    const int colon = text.indexOf(QLatin1Char(':'));
    const std::optional<int> kbps = parsePrimaryRate(colon < 0 ? text : text.left(colon), error);
    if (!kbps)
        return std::nullopt;
    // An eventText of "-" marks continuous recording; recordedShare reads any non-number as 100%.
    DiskFormulas::ChannelRow row{true, QString::number(*kbps), QStringLiteral("-")};
    if (colon < 0)
        return row;
    QString percent = text.mid(colon + 1);
    if (percent.endsWith(QLatin1Char('%')))
        percent.chop(1);
    const std::optional<qint64> share = parseDigits(percent);
    // For example, "2048:30%" and "2048:30" both give 30%, while "2048:35" and "2048:0" are
    // refused.
    if (!share || *share < 10 || *share > 100 || *share % 10 != 0) {
        error = QStringLiteral("'%1': EVENT must be 10%, 20%, ... or 100%").arg(text);
        return std::nullopt;
    }
    row.eventText = QString::number(*share) + QLatin1Char('%');
    return row;
}

std::optional<IPCCalculateTableData> parseRecorderGroup(const QString& text, int rowNumber, QString& error)
{
    IPCCalculateTableData row;
    row.rowNumber = rowNumber;
    if (!splitCount(text, row.modelName, row.count, error))
        return std::nullopt;
    // The model is checked only after the count, so a bad count is reported first.
    if (!findRecorderModel(row.modelName)) {
        error = QStringLiteral("unknown recorder model '%1' (see 'calc models')").arg(row.modelName);
        return std::nullopt;
    }
    return row;
}

std::optional<TableData> parseCameraGroup(const QString& text, int rowNumber, QString& error)
{
    TableData row;
    row.rowNumber = rowNumber;
    QString rates;
    if (!splitCount(text, rates, row.count, error))
        return std::nullopt;
    const int plus = rates.indexOf(QLatin1Char('+'));
    if (plus < 0) {
        error = QStringLiteral("'%1': expected PRIMARY+SECONDARY:COUNT").arg(text);
        return std::nullopt;
    }
    const QString primaryText = rates.left(plus);
    // Only the exact text "0" skips the primary ladder; any other spelling of zero goes through
    // it.
    std::optional<int> primary = primaryText == QLatin1String("0") ? 0 : parsePrimaryRate(primaryText, error);
    // The secondary rate is parsed only when the primary succeeded, so error keeps the first
    // failure's message.
    const std::optional<int> secondary =
        primary ? parseSecondaryRate(rates.mid(plus + 1), error) : std::nullopt;
    if (!primary || !secondary)
        return std::nullopt;
    row.primaryKbps = *primary;
    row.secondaryKbps = *secondary;
    return row;
}

} // namespace CalcArguments
