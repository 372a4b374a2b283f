#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the person is told when notes cannot be saved, and where unsaved text is left then.
namespace SaveTrouble {

// Failed automatic saves into the database file, from the engine's error code and message: which
// file, why, and what to do, by the cause.
QString autoSaveMessage(const QString &database, int code, const QString &message);
// At exit: count notes could not be saved into the database file; the question whether to try
// again or to quit, their text then going to rescueFile, or lost when rescueFile is empty (no
// place can take it).
QString exitQuestion(int count, const QString &database, const QString &why,
                     const QString &rescueFile);
QString tryAgainButton();
QString quitAnywayButton();
// After quitting anyway: the text went to rescueFile, which is not the place the question named.
QString rescuedElsewhere(const QString &rescueFile);
// After quitting anyway: the text could not be written to rescueFile either, so the program
// stays.
QString notRescued(const QString &rescueFile, const QString &why);

// The plain file in folder that takes the text of notes that could not be saved.
QString rescueFile(const QString &folder);

struct UnsavedText
{
    int id = 0;
    QString firstLine;
    QString text;
};
// What writeRescue appends for texts: each under a line that says when and which note.
QByteArray rescueText(const QList<UnsavedText> &texts);
// Appends bytes to the rescue file of folder. False (and *error) when the file cannot take them
// all; the file is then as it was before, and a file made for them is gone again.
bool writeRescue(const QString &folder, const QByteArray &bytes, QString *error);
// The first of folders whose rescue file can take bytes now: the file opens for appending and
// the disk holds as much (tried with a scratch file, removed again). Empty when none can.
QString rescueFolder(const QStringList &folders, const QByteArray &bytes);

// ---- a damaged file: only the repair helps ----

// Whether a failed save's error (the engine's code) means that the file is damaged.
bool isDamage(int code);
// Said with the notice that the file is damaged: where the text that could not be saved is.
QString keptForRepair(const QString &rescueFile);
// The damaged database file cannot be repaired now: the text that could not be saved cannot be
// written to rescueFile either, for the reason why.
QString damagedNotRescued(const QString &database, const QString &rescueFile, const QString &why);

} // namespace SaveTrouble
