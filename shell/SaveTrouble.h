#pragma once

#include <QList>
#include <QString>

// What the person is told when notes cannot be saved, and where unsaved text is left then.
namespace SaveTrouble {

// Why a save failed, in words a person understands, from the store's error code and message.
QString reason(int code, const QString &message);
// Failed automatic saves into the database file: which file, why, what to do.
QString autoSaveMessage(const QString &database, const QString &why);
// At exit: count notes could not be saved into the database file; the question whether to try
// again or to quit, their text then going to rescueFile.
QString exitQuestion(int count, const QString &database, const QString &why,
                     const QString &rescueFile);
QString tryAgainButton();
QString quitAnywayButton();

// The plain file beside the database that takes the text of notes that could not be saved.
QString rescueFile(const QString &folder);

struct UnsavedText
{
    int id = 0;
    QString firstLine;
    QString text;
};
// Appends the texts to the rescue file of folder, each under a line that says when and which
// note. False (and *error) when the file cannot be written.
bool writeRescue(const QString &folder, const QList<UnsavedText> &texts, QString *error);

} // namespace SaveTrouble
