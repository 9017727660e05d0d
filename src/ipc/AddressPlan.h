#pragma once

#include "ipc/ModifyPlan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The whole readdressing plan of a batch, checked as one before anything is sent: each row may pass
// the field rules and still break the network together with the others (two cameras on one address,
// a camera on an address another device holds, a gateway it cannot reach). The camera page and the
// command line build their plans and check them here.
namespace AddressPlan {

// The longest device name a modify request carries.
constexpr int kMaxNameBytes = 127;
// Replaced, in a device name, by the row's number in the plan (from 1).
constexpr const char* kNumberPlaceholder = "{n}";

// A device that discovery found, with the address it holds now.
struct KnownDevice
{
    QString mac; // upper-cased colon form
    QString address;
    bool recorder = false;
};

// One row per checked camera in table order: the entered address for all when sameAddress is set,
// otherwise consecutive addresses from it. Empty, with the reason in *refusal, when those run past
// the last octet.
QList<ModifyPlan::Entry> fromForm(const QStringList& macs, const NetworkInputRules::Settings& settings,
                                  bool sameAddress, QString* refusal = nullptr);

// Gives each row its final name: an empty name keeps the device's current one (as currentName gives
// it for the MAC), and the number placeholder becomes the row's position in the plan. Returns a
// problem for each row whose name was to be kept but is not known.
QStringList applyNames(QList<ModifyPlan::Entry>& entries,
                       const std::function<QString(const QString& mac)>& currentName);

// How messages name a row: "line N (MAC)" for a plan file, the MAC for a table row.
QString rowLabel(const ModifyPlan::Entry& entry);

// Every problem of the plan, one line each naming its row; empty when the plan may be sent. Rows are
// expected to have passed the field rules. Devices of the plan are not counted as holders of their
// present addresses, since they move. sharedAddress allows the rows one common address (the page's
// "Same IP").
QStringList check(const QList<ModifyPlan::Entry>& entries, const QVector<KnownDevice>& known,
                  bool sharedAddress = false);

// The plan as the user confirms it: "MAC → address  name", one line per row.
QStringList describe(const QList<ModifyPlan::Entry>& entries);

} // namespace AddressPlan
