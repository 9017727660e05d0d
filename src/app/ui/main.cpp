/*
 * Hands the arguments to the start-up sequence and returns its exit code.
 */
#include "app/ui/Startup.h"

int main(int argc, char** argv)
{
    return runKestrixTools(argc, argv);
}
