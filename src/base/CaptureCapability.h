#pragma once

#include <QString>

// Raw-frame discovery needs CAP_NET_RAW (capture and send) and CAP_NET_ADMIN (multicast and
// promiscuous options). Without them the program goes on: UDP discovery still works.
struct CaptureCapability
{
    bool netRaw = false;
    bool netAdmin = false;

    bool sufficient() const { return netRaw && netAdmin; }

    // Reads the effective capabilities of this process.
    static CaptureCapability current();

    // One clear sentence with the remedy, for the log and the window.
    static QString missingMessage(const QString& programPath);
};
