#pragma once

#include <QString>
#include <QTemporaryDir>

// Helpers shared by the tests.
namespace TestSupport {

// Folder of the built programs (kestrix-tools, kestrix-cli, kestrix-devsim, rcc/, Lang/).
QString binDir();
// Folder of checked-in test fixtures (tests/data).
QString dataDir();
// Root of the source tree.
QString sourceDir();

// Writes text (UTF-8) to path, creating folders; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace TestSupport
