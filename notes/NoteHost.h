#pragma once

#include <QtGlobal>

class QAction;
class QString;

// What a note window needs from the program around it. The program's note list provides it; a
// note without a host (the archive's preview, a test) simply has none of these.
class NoteHost
{
public:
    virtual ~NoteHost() = default;

    // The note's entry in the tray menu, found by its tag; null when there is none.
    virtual QAction *menuItem(int tag) const = 0;
    // Asks a yes/no question on the program's message form, prepared as for every note's
    // question (150 pixels wide, the buttons centred and captioned with texts 3003 and 3004);
    // true only when the first button was pressed.
    virtual bool ask(const QString &message, const QString &caption) = 0;
    // Shows the help window, on top of the other windows.
    virtual void showHelp() = 0;
    // Hands a local file to the desktop's program for it; false with *error when it cannot.
    virtual bool openFile(const QString &path, QString *error) = 0;
    // Tells the user of a failure that left the note as it was.
    virtual void showError(const QString &message) = 0;
    // A change of the note met a damaged file and left the note as it was: only the repair
    // helps, which the program leads to.
    virtual void fileDamaged() {}
    // An automatic save of the note failed with the store's error (code and message): the
    // program tells the person once per cause and tries again by itself.
    virtual void autoSaveFailed(int code, const QString &message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
    // An automatic save of the note succeeded.
    virtual void autoSaveSucceeded() {}
    // Automatic saves fail for a cause that lasts: notes leave their saves to the host's own
    // tries instead of waiting for the file at every focus change.
    virtual bool savesFailing() const { return false; }
};
