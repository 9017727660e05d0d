#pragma once

#include <QString>

// The print routine of the thread and protocol helpers: one debug line
// "Kestrix Tools PRINT <local time>  <message>" followed by 49 '=' characters.
void zvPrint(const QString& message);
QString zvPrintLine(const QString& message);
