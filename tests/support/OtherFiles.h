#pragma once

#include <QString>
#include <QStringList>

// Files that stand where the notes' file belongs and are no notes file of the program: what a
// person may put there by mistake, and what other programs keep their data in.
namespace OtherFiles {

// The kinds of file, by name.
QStringList kinds();

// Writes a file of that kind at path (replacing what is there).
void write(const QString &path, const QString &kind);

} // namespace OtherFiles
