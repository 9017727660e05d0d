#pragma once

#include "base/Clock.h"
#include "ipc/AddressPlan.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class DiscoveryService;
class ZvNvrCtrl;

// The addresses that the devices found by discovery hold now: the cameras of the service's lists and
// the recorders that answered lately (the service announces recorders without keeping them). An
// address plan is checked against these before it is sent.
class DiscoveredAddresses final : public QObject
{
    Q_OBJECT

public:
    // A recorder silent this long is taken to be gone; it answers every search round (about 30 s).
    static constexpr qint64 kRecorderFreshMs = 120'000;
    // Answers from a flood of made-up recorders must not grow the table without end.
    static constexpr int kMaxRecorders = 65'536;

    explicit DiscoveredAddresses(DiscoveryService& service, Clock& clock = Clock::system(),
                                 QObject* parent = nullptr);

    QVector<AddressPlan::KnownDevice> devices() const;

    void noteRecorder(const ZvNvrCtrl& nvr);

private:
    struct Recorder
    {
        QString address;
        qint64 seenMs = 0;
    };

    DiscoveryService& m_service;
    Clock& m_clock;
    QHash<QString, Recorder> m_recorders; // by upper-cased colon MAC
};
