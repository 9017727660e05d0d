/*
 * Checks a recorder upgrade choice before a batch starts. Firmware file names and recorder version
 * texts are both mapped to a family through one fixed list of name prefixes. firstRefusal then
 * walks the user's inputs in a fixed order and returns the first problem, with its language id and
 * localized text. A Refusal with id 0 means the batch may start.
 */
#include "nvr/upgrade/NvrUpgradeInputs.h"

#include "base/Language.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace NvrUpgradeInputs {

const QStringList& familyPrefixes()
{
    // No prefix here starts another one, so each name matches at most one family.
    static const QStringList prefixes = {QStringLiteral("30."), QStringLiteral("31."), QStringLiteral("61."),
                                         QStringLiteral("71."), QStringLiteral("72."), QStringLiteral("73."),
                                         QStringLiteral("75.")};
    return prefixes;
}

QString firmwareFamily(const QString& path, bool archiveAllowed)
{
    const QString name = QFileInfo(path).fileName();
    // An archive name counts only when archives are allowed; otherwise a ".zip" name falls to the
    // ".bin" test and is refused. For example "72.1.2.bin" gives "72.", "72.1.2.zip" gives "72."
    // only with archiveAllowed, and "80.1.bin" gives empty.
    const bool archive = archiveAllowed && name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    if (!archive && !name.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        return QString();
    for (const QString& prefix : familyPrefixes()) {
        if (name.startsWith(prefix))
            return prefix;
    }
    return QString();
}

QString versionFamily(const QString& version)
{
    // Skips leading spaces and one optional V, then captures the digits with their dot. "V72.1.0"
    // captures "72.", while "1072.0" captures "1072.", which is not in the list and so yields
    // empty.
    static const QRegularExpression leading(QStringLiteral("^\\s*[vV]?(\\d+\\.)"));
    const QRegularExpressionMatch match = leading.match(version);
    if (!match.hasMatch() || !familyPrefixes().contains(match.captured(1)))
        return QString();
    return match.captured(1);
}

bool familyMatches(const QString& fileFamily, const QString& recorderVersion)
{
    const QString family = versionFamily(recorderVersion);
    // An empty or unknown recorder family passes, so only two known, differing families refuse.
    return family.isEmpty() || family == fileFamily;
}

bool needsDiskFormat(const QString& fileFamily)
{
    return fileFamily == QLatin1String("75.");
}

Refusal firstRefusal(const Choice& choice)
{
    if (choice.checked <= 0)
        return {90010, langText(90010, QStringLiteral("Please select one device at least."))};
    if (choice.user.isEmpty())
        return {90021, langText(90021, QStringLiteral("User can't be empty."))};
    if (choice.password.isEmpty())
        return {110032, langText(110032, QStringLiteral("Password can not be EMPTY!"))};
    if (choice.path.trimmed().isEmpty()) {
        if (choice.online)
            return {112021, langText(112021, QStringLiteral("Please select a firmware version."))};
        return {112022, langText(112022, QStringLiteral("Please select a firmware file."))};
    }
    // A file unpacked from an archive is judged by the archive's name; a typed path is trimmed
    // first.
    const QString family = choice.archive.isEmpty() ? firmwareFamily(choice.path.trimmed())
                                                    : firmwareFamily(choice.archive, true);
    if (family.isEmpty())
        return {90034, langText(90034, QStringLiteral("File name is invalid."))};
    // The first recorder whose family differs stops the check.
    for (const QString& version : choice.checkedVersions) {
        if (!familyMatches(family, version))
            return {90011, langText(90011, QStringLiteral("The model of devices is unmatched."))};
    }
    // Duplicates are found by exact text, so addresses written differently count as distinct.
    QSet<QString> seen;
    for (const QString& address : choice.checkedAddresses) {
        if (seen.contains(address))
            return {90012, langText(90012, QStringLiteral("Ip address conflict!Please modify IP at first!"))};
        seen.insert(address);
    }
    // The default Refusal has id 0, which isEmpty reports as no refusal.
    return {};
}

} // namespace NvrUpgradeInputs
