#pragma once

// The program's main sequence: repair run, single-instance rule, forms, texts, notes, the
// message loop and the orderly teardown. Returns the process's exit status.
int runTackly(int argc, char **argv);

class QString;
class SingleInstance;

// When the instance lock file cannot be made, the socket decides whether this start runs (and
// listens for later ones), hands its argument to a running instance and ends, or, when neither
// check can be had, tells the person in a message and ends.
enum class Claim { Runs, Handed, Refused };
Claim claimWithoutLock(SingleInstance &instance, const QString &argument);
