#pragma once

#include <QString>

// "<section>/MAXCOUNT" of a batch page in "config.cfg": a missing or non-positive value becomes
// defaultValue and is written back, so that the file shows what is in use.
int readBatchSize(const QString& configPath, const QString& section, int defaultValue);
