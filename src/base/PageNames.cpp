/*
 * Maps a sub-page number of the camera, recorder or calculator page to its translated name, using
 * fixed tables of number, catalogue id and English default.
 */
#include "base/PageNames.h"

#include "base/Language.h"

namespace {

struct PageName
{
    int subPage;
    int id;
    const char* text;
};

// Sub-page numbers need not be contiguous: 7 to 9 have no entry here and get an empty name.
const PageName kIpcPages[] = {{0, 990120, "Network"}, {1, 990121, "Settings"}, {2, 990122, "Preview"},
                              {3, 990123, "Upgrade"}, {4, 990124, "Log"},      {5, 990125, "OEM"},
                              {6, 990126, "MAC/SN"},  {10, 990127, "Other"}};
// Recorder entries reuse the camera's catalogue ids for the same names, so one translation serves
// both.
const PageName kNvrPages[] = {{0, 990120, "Network"}, {1, 990121, "Settings"}, {2, 990123, "Upgrade"},
                              {3, 990128, "Status"},  {4, 990125, "OEM"},      {5, 990126, "MAC/SN"}};
const PageName kCalculatorPages[] = {
    {0, 990140, "IPC Calculator"}, {1, 990141, "NVR Calculator"}, {2, 990142, "Disk Calculator"}};

template <std::size_t N> QString nameIn(const PageName (&names)[N], int subPage)
{
    // This is a linear search, and a number missing from the table returns an empty string.
    for (const PageName& name : names) {
        if (name.subPage == subPage)
            return langText(name.id, QString::fromLatin1(name.text));
    }
    return QString();
}

} // namespace

QString ipcPageName(int subPage)
{
    return nameIn(kIpcPages, subPage);
}

QString nvrPageName(int subPage)
{
    return nameIn(kNvrPages, subPage);
}

QString calculatorPageName(int subPage)
{
    return nameIn(kCalculatorPages, subPage);
}
