#pragma once

#include <QString>
#include <QTemporaryDir>

// A program folder for in-process shell tests: language files written by the test, a fresh
// database, exePath pointing at it, and the program-wide forms created once.
namespace ShellFixture {

// Writes a language file into folder/lang.
void writeLanguage(const QString &folder, const QString &fileName, const QString &langName,
                   const QString &terms);

// Sets exePath to folder (with a trailing "/") and creates the forms there, with fake hot keys.
void createFormsIn(const QString &folder);

// Replaces all settings rows with the given SQL (insert statements) and reloads them.
void resetParams(const QString &insertSql);

} // namespace ShellFixture
