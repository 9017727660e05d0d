#pragma once

#include "CliCommand.h"

// kestrix-cli nvr upgrade: the arguments after "upgrade".
int runNvrUpgrade(const QStringList& args, CliContext& context);
void printNvrUpgradeUsage(QTextStream& stream);
