#pragma once

#include "base/Clock.h"

#include <QString>
#include <atomic>

// The limit on how many devices a list keeps. Any host on the LAN can answer with a fresh MAC in every
// frame; without a limit the lists would hold each one until the sweeps drop it. Devices already listed
// stay; answers from devices beyond the limit are dropped and counted, and the debug log says so at
// most once per kLogIntervalMs.
class DeviceListCap
{
public:
    // Far beyond any real installation, small enough that a full list stays within a desktop's memory.
    static constexpr int kDefaultMaxDevices = 65536;
    static constexpr qint64 kLogIntervalMs = 10'000;

    DeviceListCap(Clock& clock, QString listName, int maxDevices = kDefaultMaxDevices);

    // "Discovery/MAXDEVICES" of "config.cfg"; the default when missing or not positive.
    static int configuredMax();
    static int configuredMax(const QString& configPath);

    void setMax(int maxDevices);
    int max() const { return m_max; }
    // True when a new device may join a list that holds listedCount devices; otherwise counts it as
    // dropped. The caller serialises calls for one list.
    bool admit(int listedCount);
    qint64 dropped() const { return m_dropped; }

private:
    Clock& m_clock;
    QString m_listName;
    std::atomic<int> m_max;
    std::atomic<qint64> m_dropped{0};
    qint64 m_droppedAtLastLog = 0;
    qint64 m_lastLogMs = 0;
    bool m_logged = false;
};
