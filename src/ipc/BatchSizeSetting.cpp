/*
 * Reads a batch size from the config file and writes the default back when the stored value is
 * missing or not positive.
 */
#include "ipc/BatchSizeSetting.h"

#include "base/IniFile.h"

int readBatchSize(const QString& configPath, const QString& section, int defaultValue)
{
    const QString key = QStringLiteral("MAXCOUNT");
    const int value = IniFile::readInt(configPath, section, key, 0);
    if (value > 0)
        return value;
    IniFile::writeString(configPath, section, key, QString::number(defaultValue));
    return defaultValue;
}
