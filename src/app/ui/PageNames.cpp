/*
 * Maps a sub-page index to its translated tab title for the IPC, NVR and calculator pages; an
 * index with no case gives an empty string. The indices are not shared between pages: index 2 is
 * "Preview" for IPC but "Upgrade" for NVR. Titles that appear on both pages reuse the same text
 * id.
 */
#include "app/ui/PageNames.h"

#include "app/Language.h"

QString ipcPageName(int subPage)
{
    switch (subPage) {
    case 0:
        return langText(990120, QStringLiteral("Network"));
    case 1:
        return langText(990121, QStringLiteral("Settings"));
    case 2:
        return langText(990122, QStringLiteral("Preview"));
    case 3:
        return langText(990123, QStringLiteral("Upgrade"));
    case 4:
        return langText(990124, QStringLiteral("Log"));
    case 5:
        return langText(990125, QStringLiteral("OEM"));
    case 6:
        return langText(990126, QStringLiteral("MAC/SN"));
    // The IPC indices jump from 6 to 10, so 7, 8 and 9 fall through to the empty string.
    case 10:
        return langText(990127, QStringLiteral("Other"));
    default:
        return QString();
    }
}

QString nvrPageName(int subPage)
{
    switch (subPage) {
    case 0:
        return langText(990120, QStringLiteral("Network"));
    case 1:
        return langText(990121, QStringLiteral("Settings"));
    case 2:
        return langText(990123, QStringLiteral("Upgrade"));
    case 3:
        return langText(990128, QStringLiteral("Status"));
    case 4:
        return langText(990125, QStringLiteral("OEM"));
    case 5:
        return langText(990126, QStringLiteral("MAC/SN"));
    default:
        return QString();
    }
}

QString calculatorPageName(int subPage)
{
    switch (subPage) {
    case 0:
        return langText(990140, QStringLiteral("IPC Calculator"));
    case 1:
        return langText(990141, QStringLiteral("NVR Calculator"));
    case 2:
        return langText(990142, QStringLiteral("Disk Calculator"));
    default:
        return QString();
    }
}
