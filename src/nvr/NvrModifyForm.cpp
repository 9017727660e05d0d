/*
 * Checks the recorder network form and turns it into the records to send. check runs the
 * selection, the shared field rules, a narrower name rule and the activation test in that order,
 * and stops at the first failure. addresses plans one address per recorder, unchanged tells
 * whether the settings would change nothing, and build pairs each checked recorder with its
 * planned address. Settings texts are trimmed wherever they are compared or copied.
 */
#include "nvr/NvrModifyForm.h"

#include "base/Language.h"

namespace {

// True for ';', which separates the control protocol's fields, or for any character in Unicode's
// Cc category; either would move every later field of the request.
bool shiftsFields(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(';') || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

bool NvrModifyForm::isInactive(const ZvNvrCtrl& recorder)
{
    // Only status 0 counts. A recorder parsed from a search reply carries kActivationUnknown, so
    // it is not treated as inactive.
    return recorder.activeStatus() == 0;
}

NvrModifyForm::Verdict NvrModifyForm::check(const QList<ZvNvrCtrl>& checked,
                                            const NetworkInputRules::Credentials& credentials,
                                            const NetworkInputRules::Settings& settings)
{
    Verdict verdict;
    if (checked.isEmpty()) {
        verdict.messageId = 110026;
        verdict.message = langText(110026, QStringLiteral("Please select one NVR device at least."));
        return verdict;
    }
    NetworkInputRules::CheckOptions options;
    // The shared name rule is off; the ';' and control-character test below takes its place for
    // recorders.
    options.checkNameCharacters = false;
    const NetworkInputRules::Verdict fields = NetworkInputRules::check(credentials, settings, options);
    if (!fields.ok()) {
        verdict.field = fields.field;
        verdict.messageId = fields.messageId;
        verdict.message = fields.message;
        return verdict;
    }
    if (shiftsFields(settings.deviceName)) {
        verdict.field = NetworkInputRules::Field::DeviceName;
        verdict.messageId = 83010;
        verdict.message =
            langText(83010, QStringLiteral("Device name can't contain these characters ")) + QLatin1Char(';');
        return verdict;
    }
    // Runs only after every field passes, so a field error is reported before an inactive
    // recorder.
    for (const ZvNvrCtrl& recorder : checked) {
        if (isInactive(recorder)) {
            verdict.messageId = 83013;
            verdict.message = langText(83013, QStringLiteral("Please activate the device first."));
            return verdict;
        }
    }
    return verdict;
}

QStringList NvrModifyForm::addresses(const QString& start, int count, bool sameAddress, QString* refusal)
{
    // One recorder needs no sequence. Example: count 3 with Same IP gives three copies of the
    // trimmed start, and count 0 gives an empty list.
    if (sameAddress || count == 1) {
        QStringList same;
        for (int k = 0; k < count; ++k)
            same.append(start.trimmed());
        return same;
    }
    return NetworkInputRules::consecutiveAddresses(start, count, refusal);
}

bool NvrModifyForm::unchanged(const ZvNvrCtrl& recorder, const NetworkInputRules::Settings& settings)
{
    // The port is compared as text, so an entry "080" differs from a stored 80 and counts as a
    // change.
    return recorder.deviceName() == settings.deviceName.trimmed() &&
           recorder.ipv4Address() == settings.ipAddress.trimmed() &&
           QString::number(recorder.httpPort()) == settings.port.trimmed() &&
           recorder.subnetMask() == settings.netmask.trimmed() &&
           recorder.gateway() == settings.gateway.trimmed() && recorder.dns() == settings.dns.trimmed();
}

QList<ZvNvrCtrl> NvrModifyForm::build(const QList<ZvNvrCtrl>& checked,
                                      const NetworkInputRules::Settings& settings,
                                      const QStringList& addresses)
{
    QList<ZvNvrCtrl> records;
    // Pairs by index and stops at the shorter list, so a shorter address plan drops the trailing
    // recorders.
    for (int k = 0; k < checked.size() && k < addresses.size(); ++k) {
        ZvNvrCtrl record;
        record.setMac(checked[k].mac());
        record.setDeviceName(settings.deviceName.trimmed());
        record.setIpv4Address(addresses[k]);
        record.setSubnetMask(settings.netmask.trimmed());
        record.setGateway(settings.gateway.trimmed());
        record.setDns(settings.dns.trimmed());
        // A port that is not a number becomes 0 through toInt.
        record.setHttpPort(settings.port.trimmed().toInt());
        // Software, model and the two states come from the recorder itself, not from the form.
        record.setSoftware(checked[k].software());
        record.setModel(checked[k].model());
        record.setActiveStatus(checked[k].activeStatus());
        record.setOperationState(checked[k].operationState());
        records.append(record);
    }
    return records;
}
