/*
 * Copies a QString as UTF-8 into a caller's fixed char buffer, cut by bytes to size - 1 and always
 * terminated.
 */
#include "SdkRuntime.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

void copySdkText(char* target, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Example: with size 8, a 20-byte text copies 7 bytes and puts the terminator at index 7.
    const std::size_t length = qMin(size - 1, static_cast<std::size_t>(bytes.size()));
    std::memcpy(target, bytes.constData(), length);
    target[length] = '\0';
}
