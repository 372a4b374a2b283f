#pragma once

#include "Forms.h"
#include "TfOptions.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// A program folder for in-process shell tests: language files written by the test, a fresh
// database, exePath pointing at it, and the program-wide forms created once.
namespace ShellFixture {

// Writes a language file into folder/lang; locale, when given, names the language it is
// written in ("ru").
void writeLanguage(const QString &folder, const QString &fileName, const QString &langName,
                   const QString &terms, const QString &locale = QString());

// Sets exePath to folder (with a trailing "/") and creates the forms there, with fake hot keys
// and a fake shell (Main->shell() is a FakeShell).
void createFormsIn(const QString &folder);

// The usual program folder for tests of notes: autostart entries kept in configDir, one English
// language file holding terms, the delivered database, the forms with their texts, the stored
// settings and the palette.
void startIn(const QString &folder, const QString &configDir, const QString &terms);

// Frees every note window without saving and takes its tray entry away.
void clearNotes();

// No note windows and no note rows; start-up counts as finished.
void resetNotes();

// A control of the settings dialog, by its name.
template<typename Control>
Control *control(const char *name)
{
    return fOptions->findChild<Control *>(QLatin1String(name));
}

// The data of a test run both ways: the column "backwards" (bool), rows "Tab" and "Shift+Tab".
void addTabDirections();

// Presses Tab (Shift+Tab when backwards) presses times from the focused control; what stop says
// of the control focused after each press.
QStringList tabStops(int presses, bool backwards, const std::function<QString(QWidget *)> &stop);

// Replaces all settings rows with the given SQL (insert statements) and reloads them.
void resetParams(const QString &insertSql);

} // namespace ShellFixture
