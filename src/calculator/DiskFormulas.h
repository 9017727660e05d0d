#pragma once

#include "calculator/CalcMessages.h"

#include <QList>
#include <QString>

// Storage arithmetic of the disk calculator. Capacities mix factors of 1000 (kbit -> GB) and 1024
// (GB -> TB), and the two directions differ in precision (64-bit integer total vs. single-precision
// total): both are what recorders of this range are sized by, so they are kept exactly.
namespace DiskFormulas {

constexpr int maxChannels = 1024;
constexpr qint64 maxDiskGb = 67000000;
constexpr qint64 maxDays = 365;
constexpr qint64 maxHoursPerDay = 24;
// Disk space is what the recorder can really use of the stated size.
constexpr double usableShare = 0.93;

// One row of the channel table: its check state and the "Bit Rate(kbps)" and "Event" cells as shown.
struct ChannelRow
{
    bool checked = true;
    QString bitRateText;
    QString eventText; // "30%", or "-" for continuous recording
};

// Share of the time a channel records: the Event cell without "%" as a percentage, 100 % when
// it is not a number.
double recordedShare(const QString& eventText);

// Total bitrate of the checked rows among the first rowCount rows.
quint64 spaceDirectionTotalKbps(const QList<ChannelRow>& rows, int rowCount);
float timeDirectionTotalKbps(const QList<ChannelRow>& rows, int rowCount);

// Terabytes to show for a size in GB: whole TB rounded up, except that an exact multiple of 1024 GB
// (by its integer part) is not rounded further.
qint64 displayedTerabytes(double gb);

struct DiskSpace
{
    bool ok = false;
    CalcMessage message; // set when refused; neither ok nor a message: nothing to calculate
    double gb = 0;
    qint64 displayedGb = 0;
    qint64 displayedTb = 0;
};
// Disk space that `days` days of `hoursPerDay` hours of recording need.
DiskSpace diskSpaceForRecordTime(const QList<ChannelRow>& rows, int rowCount, qint64 days,
                                 qint64 hoursPerDay);

struct RecordTime
{
    bool ok = false;
    CalcMessage message;
    quint64 days = 0;
    quint64 weeks = 0;
    quint64 months = 0;
};
// Recording period that a disk of diskGb GB holds at `hoursPerDay` hours a day.
RecordTime recordTimeForDiskSpace(const QList<ChannelRow>& rows, int rowCount, qint64 diskGb,
                                  qint64 hoursPerDay);

} // namespace DiskFormulas
