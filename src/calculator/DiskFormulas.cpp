/*
 * Does the disk calculator's two directions: the disk space a recording period needs, and the
 * recording time a disk holds. Both share rowsUsable and hoursUsable, and both weigh each checked
 * row's bitrate by its event share through rowKbps. The space direction sums the rates in unsigned
 * 64 bits and the time direction sums them in float. A refusal leaves ok unset and, for most
 * checks, sets a message.
 */
#include "calculator/DiskFormulas.h"

#include <limits>

namespace DiskFormulas {

namespace {
// Truncation toward zero that stays defined for values a 64-bit unsigned cannot hold.
quint64 truncatedU64(double value)
{
    // The negated test also sends NaN to 0.
    if (!(value > 0))
        return 0;
    // The constant is 2^64; anything at or above it saturates instead of being undefined.
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return quint64(value);
}

double rowKbps(const ChannelRow& row)
{
    // Example: bitrate "4096" with event "50%" gives 2048 kbps; with "-" it gives 4096.
    return row.bitRateText.toInt() * recordedShare(row.eventText);
}

// The checks both directions share, in the order the user is told about them.
template <typename Result> bool rowsUsable(const QList<ChannelRow>& rows, int rowCount, Result& result)
{
    // rowCount is clamped to the list size, so a stale or negative count cannot index past the
    // rows.
    const int count = qBound(0, rowCount, int(rows.size()));
    if (count == 0) {
        result.message = CalcMsg::NoChannel;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (rows[i].checked)
            return true;
    }
    result.message = CalcMsg::NoChannelToCalculate;
    return false;
}

template <typename Result> bool hoursUsable(qint64 hoursPerDay, Result& result)
{
    // Zero hours gets its own message; negatives and values above the limit share HoursTooMany.
    if (hoursPerDay == 0)
        result.message = CalcMsg::HoursZero;
    else if (hoursPerDay < 0 || hoursPerDay > maxHoursPerDay)
        result.message = CalcMsg::HoursTooMany;
    return !result.message.isSet();
}
} // namespace

double recordedShare(const QString& eventText)
{
    QString digits = eventText;
    digits.remove(QLatin1Char('%'));
    bool ok = false;
    int percent = digits.toInt(&ok);
    // Non-numeric event text such as "-" counts as recording all the time.
    if (!ok)
        percent = 100;
    return percent / 100.0;
}

quint64 spaceDirectionTotalKbps(const QList<ChannelRow>& rows, int rowCount)
{
    quint64 total = 0;
    const int count = qBound(0, rowCount, int(rows.size()));
    for (int i = 0; i < count; ++i) {
        if (rows[i].checked)
            total = truncatedU64(double(total) + rowKbps(rows[i]));
    }
    return total;
}

float timeDirectionTotalKbps(const QList<ChannelRow>& rows, int rowCount)
{
    float total = 0;
    const int count = qBound(0, rowCount, int(rows.size()));
    for (int i = 0; i < count; ++i) {
        if (rows[i].checked)
            total = float(double(total) + rowKbps(rows[i]));
    }
    return total;
}

qint64 displayedTerabytes(double gb)
{
    const qint64 wholeTb = qint64(gb / 1024.0);
    const qint64 wholeGb = qint64(gb);
    // Examples: 2048.0 GB gives 2 TB, as does 2048.4 (the whole GB are still an exact multiple);
    // 1500 GB gives 2 TB and 0.5 GB gives 1.
    const bool exactMultiple = wholeGb != 0 && wholeGb % 1024 == 0 && gb >= 1024.0;
    return exactMultiple ? wholeTb : wholeTb + 1;
}

DiskSpace diskSpaceForRecordTime(const QList<ChannelRow>& rows, int rowCount, qint64 days, qint64 hoursPerDay)
{
    DiskSpace result;
    if (!rowsUsable(rows, rowCount, result))
        return result;
    const quint64 total = spaceDirectionTotalKbps(rows, rowCount);
    // A zero total returns with no message set and ok unset.
    if (total == 0 || !hoursUsable(hoursPerDay, result))
        return result;
    if (days < 0 || days > maxDays) {
        result.message = CalcMsg::PeriodTooLong;
        return result;
    }
    // kbps x seconds per day x days = kbit: 2048 kbps for 24 hours over 30 days is 2048 x 86400 x
    // 30 = 5,308,416,000 kbit, about 663.55 GB before usableShare.
    const quint64 kbit = total * quint64(hoursPerDay * 60 * 60) * quint64(days);
    result.gb = double(kbit) / 1000 / 1000 / 8 * usableShare;
    // With hours already known to be positive, a zero result comes from 0 days.
    if (result.gb == 0.0) {
        result.message = CalcMsg::PeriodZero;
        return result;
    }
    // Rounded half up to whole GB.
    result.displayedGb = qint64(result.gb + 0.5);
    result.displayedTb = displayedTerabytes(result.gb);
    result.ok = true;
    return result;
}

RecordTime recordTimeForDiskSpace(const QList<ChannelRow>& rows, int rowCount, qint64 diskGb,
                                  qint64 hoursPerDay)
{
    RecordTime result;
    if (!rowsUsable(rows, rowCount, result))
        return result;
    const float total = timeDirectionTotalKbps(rows, rowCount);
    if (!(total > 0))
        return result;
    if (diskGb == 0) {
        result.message = CalcMsg::DiskZero;
        return result;
    }
    if (diskGb < 0 || diskGb > maxDiskGb) {
        result.message = CalcMsg::DiskTooLarge;
        return result;
    }
    // Decimal units: 1 GB is 1000 x 1000 x 8 kbit.
    const quint64 diskKbit = quint64(diskGb) * 1000 * 1000 * 8;
    quint64 seconds = truncatedU64(float(diskKbit) / total);
    // Dividing by usableShare undoes the factor the space direction multiplies by.
    seconds = truncatedU64(seconds / usableShare);
    // Hours are checked only after the disk checks, so disk messages take precedence.
    if (!hoursUsable(hoursPerDay, result))
        return result;
    const quint64 wholeDays = seconds / quint64(hoursPerDay * 3600);
    // Days are reported as whole days plus one, while weeks and months count whole days: 200000 s
    // at 24 h/day gives 2 whole days, so 3 days, 0 weeks and 0 months.
    result.days = wholeDays + 1;
    result.weeks = wholeDays / 7;
    result.months = wholeDays / 30;
    result.ok = true;
    return result;
}

} // namespace DiskFormulas
