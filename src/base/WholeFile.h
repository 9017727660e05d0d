#pragma once

#include <QByteArray>
#include <QString>

// Writes a file in one step: the bytes go to a fresh file beside it, which then takes the name by a
// rename. Readers never see half a file, a failure leaves any earlier file whole, and a symbolic link
// planted at the name is replaced itself instead of leading the write to another file.
namespace WholeFile {

// False when the file cannot be written; *error (when given) says why, naming the path.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace WholeFile
