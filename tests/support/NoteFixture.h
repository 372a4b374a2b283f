#pragma once

#include "FakeShell.h"
#include "NoteHost.h"

#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QUrl>

class Settings;
class TfSObject;

// A program folder for tests of note windows without the rest of the program: one English
// language file holding terms, the delivered database, the settings read from it and the palette.
// Windows get a host whose tray menu the test can look at.
namespace NoteFixture {

// The program around the fixture's notes: a tray menu of its own, questions answered from a
// list, help and errors counted, files opened through a fake shell.
class TestHost : public NoteHost
{
public:
    QMenu menu;
    QList<bool> answers;   // answers to the next questions, in order; none left: the second button
    QStringList questions; // every question asked, as "caption: message"
    int helpShown = 0;
    QStringList errors; // every failure shown
    FakeShell shell;

    QAction *menuItem(int tag) const override;
    bool ask(const QString &message, const QString &caption) override;
    void showHelp() override { ++helpShown; }
    bool openFile(const QString &path, QString *error) override
    {
        return shell.openFile(path, error);
    }
    void showError(const QString &message) override { errors.append(message); }
    QStringList saveFailures; // the store's message of every failed automatic save
    void autoSaveFailed(int, const QString &message) override { saveFailures.append(message); }
    bool failing = false; // what savesFailing() answers
    bool savesFailing() const override { return failing; }
    // Forgets what was asked, shown and opened.
    void reset();
};

void startIn(const QString &folder, const QString &terms);

Settings &settings();
QMenu &trayMenu();
TestHost &host();

// A window over stored note id, built from its row as the program builds one, with an entry on
// top of the tray menu; shown.
TfSObject *loadNote(int id);
// A window made for the tests' host that the fixture frees with the others.
TfSObject *newWindow();

// Drags files over the middle of note's text and drops them there, as the desktop does.
void dropOnText(TfSObject *note, const QList<QUrl> &urls);

// Frees every window the fixture made, without saving.
void clearNotes();
// No windows and no note rows; start-up counts as finished; settings read again.
void resetNotes();

} // namespace NoteFixture
