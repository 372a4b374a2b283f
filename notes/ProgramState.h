#pragma once

#include <QString>

// Where the running program stands, as the note windows need to know it: the shell sets the
// flags around loading the stored notes and shutting down; the notes read them.
extern bool appStarted;      // false until all stored notes have been loaded
extern bool objectsLoaded;   // as appStarted, and false again from the start of shut-down
extern QString openFileName; // shortcut that a note is opening at the moment
extern const QString CRLF;   // the line end of the text a note stores

// Puts the program in its state before any note is loaded. Called first thing in main().
void initProgramState();
