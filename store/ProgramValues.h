#pragma once

#include <QString>

// Values every part of the program shares. Set once, first thing in main().
extern QString exePath;      // folder of the running program, with a trailing "/"
extern bool appStarted;      // false until all stored notes have been loaded
extern bool objectsLoaded;   // as appStarted, and false again from the start of shut-down
extern QString openFileName; // shortcut that a note is opening at the moment
extern const QString CRLF;

// Sets exePath from the running program's real path (not the current folder) and resets the flags.
void initProgramValues();

// The folder part of a program file's path, with a trailing "/".
QString programFolderOf(const QString &programFile);
