#pragma once

#include "SingleInstance.h"

// The program's main sequence: repair run, single-instance rule, forms, texts, notes, the
// message loop and the orderly teardown. Returns the process's exit status.
int runTackly(int argc, char **argv);

// The single-instance rule of a start: it runs (and listens for later starts), hands its argument
// to the copy that answers and ends, or, when it cannot make sure that no other copy writes the
// same file, tells the person in a message and ends.
enum class Claim { Runs, Handed, Refused };
// A termination request during the wait for a copy that does not answer (stopped() true) ends
// the start without a message.
Claim claimInstance(SingleInstance &instance, const QString &argument,
                    int holderWaitMs = SingleInstance::HolderWaitMs,
                    const std::function<bool()> &stopped = {});
