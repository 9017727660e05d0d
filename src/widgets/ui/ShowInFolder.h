#pragma once

#include <QString>

// Opens the desktop's file manager on the folder of path with the file selected (the freedesktop
// FileManager1 interface), or just on the folder when no file manager offers that. Never through a
// shell, so no file name can turn into a command. Returns false when nothing could be opened.
bool showInFolder(const QString& path);
