#pragma once

#include <QString>
#include <QStringList>

// What the recorder upgrade page and the command line check before a batch starts.
namespace NvrUpgradeInputs {

// The firmware families and the prefix of their file names.
const QStringList& familyPrefixes();
// The family prefix ("72.") of a firmware file name, or empty when the name does not end in ".bin" (or
// ".zip" where an archive is allowed) or has no family prefix. Only the file's own name counts.
QString firmwareFamily(const QString& path, bool archiveAllowed = false);
// The family a recorder's version text belongs to: its leading "NN." after an optional "V", when that
// is a known family; empty otherwise.
QString versionFamily(const QString& version);
// A recorder of a known family other than the file's cannot take it; one whose version names no known
// family is left to the recorder to judge.
bool familyMatches(const QString& fileFamily, const QString& recorderVersion);
// Firmware of these families re-partitions the disks: the user is asked first.
bool needsDiskFormat(const QString& fileFamily);

struct Refusal
{
    int id = 0;
    QString text;
    bool isEmpty() const { return id == 0; }
};

struct Choice
{
    int checked = 0;
    QString user;
    QString password;
    QString path;        // the chosen or typed file
    QString archive;     // the ".zip" the chooser unpacked the file from: its name carries the family
    bool online = false; // the choice came from the online list
    QStringList checkedVersions;
    QStringList checkedAddresses;
};
// The first refusal in the order the user meets them: nothing checked (90010), empty user (90021),
// empty password (110032), no file (112022 / 112021), a name without ".bin" or family prefix (90034),
// a recorder of another family (90011), two checked recorders with one address (90012).
Refusal firstRefusal(const Choice& choice);

} // namespace NvrUpgradeInputs
