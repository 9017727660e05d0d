#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A key and a self-signed certificate made when the simulator starts, so none is ever committed.
struct SimTlsIdentity
{
    QSslKey key;
    QSslCertificate certificate;

    static bool make(SimTlsIdentity& out, QString& error);
};
