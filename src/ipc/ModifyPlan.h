#pragma once

#include "ipc/NetworkInputRules.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A site plan for batch readdressing, as installers keep it in a spreadsheet: a header line
// "mac,name,ip,netmask,gateway,dns,port" (any order, any case) and one line per device. The reader
// checks the shape (columns, MAC addresses, duplicates); the values pass the same rules as the form,
// and the whole plan the checks of AddressPlan.
namespace ModifyPlan {

constexpr int kMaxBytes = 4 * 1024 * 1024;
constexpr int kMaxEntries = 4096;

struct Entry
{
    int line = 0;
    QString mac; // upper-cased colon form
    NetworkInputRules::Settings settings;
};

struct Plan
{
    QList<Entry> entries;
    QStringList errors; // "line N: ..." for each line that cannot be used
    bool ok() const { return errors.isEmpty(); }
};

// Reads the plan (UTF-8, an optional byte-order mark).
Plan parse(const QByteArray& bytes);

// The field rules of one entry; an empty name passes, as it keeps the device's name.
NetworkInputRules::Verdict check(const Entry& entry);

} // namespace ModifyPlan
