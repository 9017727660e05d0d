#pragma once

#include <QString>

// Answers "where does file X live" for the whole program. A portable copy keeps its files beside the
// executable, as users of the tool expect; an installed, read-only program uses the per-user locations.
// KESTRIX_HOME, when set, overrides both (used by tests and by users who want a fixed folder).
namespace AppPaths {

// Directory of the running executable: read-only inputs such as "rcc/" and "Lang/" live here.
QString programDir();

// Folder for files the program writes ("config.cfg", "setting.cfg", "Operate Log", downloads...).
QString writableDir();

// writableDir() + "/" + relativeName.
QString filePath(const QString& relativeName);

} // namespace AppPaths
