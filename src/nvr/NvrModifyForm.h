#pragma once

#include "discovery/records/ZvNvrCtrl.h"
#include "ipc/NetworkInputRules.h"

#include <QList>
#include <QString>
#include <QStringList>

// The recorder network form's checks and the records it sends, in the order the page applies them:
// a selection, the field rules shared with the camera page (without its name rule: only what would shift
// the control protocol's fields is refused), no inactive recorder, then the address plan. The page asks
// its questions between these steps; the command line answers them from its options.
namespace NvrModifyForm {

struct Verdict
{
    NetworkInputRules::Field field = NetworkInputRules::Field::None;
    int messageId = 0;
    QString message;
    bool ok() const { return messageId == 0; }
};

// A recorder whose activation state says it is not activated.
bool isInactive(const ZvNvrCtrl& recorder);

// Steps before the first question: 110026 without a recorder, the field rules, 83010 for a name with
// ';' or a control character, 83013 when a recorder is inactive.
Verdict check(const QList<ZvNvrCtrl>& checked, const NetworkInputRules::Credentials& credentials,
              const NetworkInputRules::Settings& settings);

// The address of each recorder in table order: the entered one for all ("Same IP", or one recorder), or
// consecutive ones from it. Empty, with 110027 and 110028 in *refusal, when they run past the octet.
QStringList addresses(const QString& start, int count, bool sameAddress, QString* refusal = nullptr);

// True when the settings equal what the recorder has now.
bool unchanged(const ZvNvrCtrl& recorder, const NetworkInputRules::Settings& settings);

// The records sent: each recorder's MAC with the new settings and its own address.
QList<ZvNvrCtrl> build(const QList<ZvNvrCtrl>& checked, const NetworkInputRules::Settings& settings,
                       const QStringList& addresses);

} // namespace NvrModifyForm
