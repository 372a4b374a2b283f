// Prints the program folder as the program computes it at start-up.
#include "ProgramValues.h"

#include <cstdio>

int main()
{
    initProgramValues();
    std::printf("%s\n", exePath.toUtf8().constData());
    return 0;
}
