/*
 * Holds the program-wide flags, which initProgramState resets before any note loads.
 */
#include "ProgramState.h"

bool appStarted = false;
bool objectsLoaded = false;
QString openFileName;
const QString CRLF = QStringLiteral("\r\n");

void initProgramState()
{
    appStarted = false;
    objectsLoaded = false;
    openFileName.clear();
}
