#pragma once

#include <QString>

class SingleInstance;

// The repair run asked for by the first argument "repair": compacts tackly.mdb in the program
// folder into a checked copy and puts the copy in its place. The original is never touched when
// anything fails; the reason is returned in *error.
bool repairDatabase(const QString &folder, QString *error);

// The whole repair run of a start: waits repairStartDelayMs (the instance that asked for the
// repair is still closing), then waits up to lockWaitMs for the instance lock and repairs only
// while holding it, so the database is never swapped under a running instance. The lock stays
// held afterwards. Problems are reported on standard error; start-up goes on in every case.
void runRepair(SingleInstance &instance, const QString &folder, int repairStartDelayMs = 2000,
               int lockWaitMs = 15000);
