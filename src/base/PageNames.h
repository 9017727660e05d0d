#pragma once

#include <QString>

// Display names of the sub-pages of the three pages, shared by the navigation and the pages.
QString ipcPageName(int subPage);
QString nvrPageName(int subPage);
QString calculatorPageName(int subPage);
