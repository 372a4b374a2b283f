#pragma once

#include <QString>

// The program folder, which the database and the language and help files share. Set once, first
// thing in main().
extern QString exePath; // folder of the running program, with a trailing "/"

// Sets exePath from the running program's real path (not the current folder).
void initProgramValues();

// The folder part of a program file's path, with a trailing "/".
QString programFolderOf(const QString &programFile);
