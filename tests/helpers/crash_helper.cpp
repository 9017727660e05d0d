// Child program for the crash-record test: installs the handler, then dies of the named signal.
#include "base/CrashHandler.h"

#include <csignal>
#include <cstring>

int main(int argc, char** argv)
{
    installCrashHandler();
    if (argc > 1 && std::strcmp(argv[1], "abort") == 0)
        std::raise(SIGABRT);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
