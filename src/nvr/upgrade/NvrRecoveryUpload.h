#pragma once

#include "nvr/upgrade/UpgradeParam.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <array>
#include <atomic>
#include <functional>

// Time limits of one recovery upload: a recorder that stops answering must not hold a worker for ever.
struct NvrRecoveryTimeouts
{
    int connectMs = 5000;
    int answerMs = 10000;     // the answer to the hello
    int inactivityMs = 30000; // no byte could be sent (or no close arrived) for this long
};

// What the upload needs besides the recorder and its login.
struct NvrRecoveryContext
{
    QVector<std::array<quint8, 6>> adapterMacs; // each is tried in turn until the recorder accepts one
    QByteArray deviceText;                      // enters the authentication field
    quint16 port = 9527;
    NvrRecoveryTimeouts timeouts;
};

using NvrUploadProgress = std::function<void(qint64 sent, qint64 total)>;

// The recovery upload of a firmware image on TCP 9527 for a recorder that refuses the library's login:
// for each adapter MAC, connect, say hello with the user name and the authentication field (never the
// password itself) and read the answer; once one is accepted, send the size, the parameter block when
// an option is set, and stream the file from disk in fixed-size pieces. Blocking; for worker threads.
namespace NvrRecoveryUpload {

// 0 when the image went out whole and the recorder closed without complaint; 31 when the file cannot be
// opened, read or described (4 GiB or more); 34 otherwise (refused, time-out, connection lost,
// cancelled). Each step worth knowing is added to log.
int run(const UpgradeParam& param, const NvrLogin& login, const NvrRecoveryContext& context,
        const NvrUploadProgress& progress, const std::atomic_bool* cancel, QStringList& log);

} // namespace NvrRecoveryUpload
