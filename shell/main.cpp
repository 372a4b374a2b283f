/*
 * Hands the command line to runTackly and returns its result as the exit code.
 */
#include "Startup.h"

int main(int argc, char **argv)
{
    return runTackly(argc, argv);
}
