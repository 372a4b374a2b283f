#pragma once

// The program's main sequence: repair run, single-instance rule, forms, texts, notes, the
// message loop and the orderly teardown. Returns the process's exit status.
int runTackly(int argc, char **argv);
