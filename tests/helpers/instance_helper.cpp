// Child program for the single-instance test: runs the start-up guard decision of the given feature
// level and then stays alive until killed, like a running Kestrix Tools.
#include "base/InstanceGuard.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int featureLevel = argc > 1 ? std::atoi(argv[1]) : 0;
    const QString key = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("SingleOemToolsp");
    InstanceGuard guard(key);
    if (featureLevel > 0 && !guard.tryAcquire()) {
        std::puts("Tools is running.");
        return -1;
    }
    std::puts("started");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
