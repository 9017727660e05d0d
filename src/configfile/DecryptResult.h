#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// Result codes of the decryption functions.
enum DecryptResultCode
{
    DecryptOk = 0,
    DecryptFailed = -1,
    DecryptWrongPassword = -2
};

// What one decryption wrote, for the dialogs and the command line.
struct DecryptResult
{
    int code = DecryptFailed;
    QString outputPath;         // the file or folder written
    QStringList refusedEntries; // archive entries skipped because they would leave the output folder
    QString error;              // why code is not DecryptOk, for the debug log and the command line
};

Q_DECLARE_METATYPE(DecryptResult)
