/*
 * Decides whether a list may take one more device, counts the refusals and logs them at a limited
 * rate. The limit comes from the constructor, from setMax or from the config file; any value that
 * is not positive falls back to kDefaultMaxDevices.
 */
#include "discovery/lists/DeviceListCap.h"

#include "base/AppPaths.h"
#include "base/DebugPrint.h"
#include "base/IniFile.h"

DeviceListCap::DeviceListCap(Clock& clock, QString listName, int maxDevices)
    : m_clock(clock), m_listName(std::move(listName)), m_max(maxDevices > 0 ? maxDevices : kDefaultMaxDevices)
{}

int DeviceListCap::configuredMax()
{
    return configuredMax(AppPaths::filePath(QStringLiteral("config.cfg")));
}

int DeviceListCap::configuredMax(const QString& configPath)
{
    const int value = IniFile::readInt(configPath, QStringLiteral("Discovery"), QStringLiteral("MAXDEVICES"),
                                       kDefaultMaxDevices);
    return value > 0 ? value : kDefaultMaxDevices;
}

void DeviceListCap::setMax(int maxDevices)
{
    m_max = maxDevices > 0 ? maxDevices : kDefaultMaxDevices;
}

bool DeviceListCap::admit(int listedCount)
{
    if (listedCount < m_max)
        return true;
    // The log line gives the drops since the previous line and the running total. With 12 dropped
    // at the last line and 40 now, it reports 28 (40 in all); the first line counts from 0.
    const qint64 dropped = ++m_dropped;
    const qint64 now = m_clock.nowMs();
    if (!m_logged || now - m_lastLogMs >= kLogIntervalMs) {
        zvPrint(
            QString::asprintf("%s full at %d devices: %lld answers from new devices dropped (%lld in all)",
                              qPrintable(m_listName), m_max.load(), dropped - m_droppedAtLastLog, dropped));
        m_logged = true;
        m_lastLogMs = now;
        m_droppedAtLastLog = dropped;
    }
    return false;
}
