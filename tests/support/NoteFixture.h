#pragma once

#include <QString>

class NoteHost;
class QMenu;
class Settings;
class TfSObject;

// A program folder for tests of note windows without the rest of the program: one English
// language file holding terms, the delivered database, the settings read from it and the palette.
// Windows get a host whose tray menu the test can look at.
namespace NoteFixture {

void startIn(const QString &folder, const QString &terms);

Settings &settings();
QMenu &trayMenu();
NoteHost &host();

// A window over stored note id, built as loading builds one: attributes and strip height from
// the row, content, shortcuts, an entry on top of the tray menu; shown.
TfSObject *loadNote(int id);
// A window made for the tests' host that the fixture frees with the others.
TfSObject *newWindow();

// Frees every window the fixture made, without saving.
void clearNotes();
// No windows and no note rows; start-up counts as finished; settings read again.
void resetNotes();

} // namespace NoteFixture
