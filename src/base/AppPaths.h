#pragma once

#include <QString>

// Answers "where does file X live" for the whole program. A portable copy (a build folder, or the folder
// a user unpacked) keeps its files beside the executable, as users of the tool expect. An installed
// program (its read-only data in ../share/kestrix-tools beside its bin folder) writes under the user's
// XDG folders, even when the user could write to the program's folder. KESTRIX_HOME, when set, overrides
// both (used by tests and by users who want a fixed folder).
namespace AppPaths {

// Directory of the running executable.
QString programDir();

// True when the program runs from an installed layout.
bool isInstalled();

// Folder of the read-only inputs ("rcc/", "Lang/", "weakPW.txt"): share/kestrix-tools when installed,
// else the program's directory.
QString dataDir();

// Folder for files the program writes ("config.cfg", "setting.cfg", "Operate Log", downloads...).
QString writableDir();

// writableDir() + "/" + relativeName.
QString filePath(const QString& relativeName);

} // namespace AppPaths
