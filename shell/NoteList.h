#pragma once

#include "NoteHost.h"
#include "SaveTrouble.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class Settings;
class Shell;
class TDataSet;
class TfSObject;

// The note windows of the running program: it creates them, gives each its tray entry, loads the
// stored notes at start-up and frees the windows: a note's as soon as it is closed (archived or
// deleted), the others at exit.
class NoteList : public QObject, public NoteHost
{
    Q_OBJECT
public:
    // Note entries go on top of trayMenu, above a separator of their own; shortcuts in notes are
    // opened through shell.
    NoteList(Settings &settings, Shell &shell, QMenu *trayMenu, QObject *parent = nullptr);
    ~NoteList() override;

    // The note windows on the desktop (loaded, new, restored), in the order of creation.
    const QList<TfSObject *> &listSObjects() const { return m_list; }
    // The window of note id on the desktop; null when it has none.
    TfSObject *openNote(int id) const;
    // The note most recently made by NewSObject, while it is not closed; else null.
    TfSObject *lastSObject() const { return m_last; }
    QAction *noteSeparator() const { return m_separator; }

    // Opens the data set through which new notes' rows are appended, for the whole run; it
    // reads none of the stored rows.
    void openNewNoteDataSet();

    // Makes one note window; tolist puts it into listSObjects.
    TfSObject *CreateObject(bool tolist);
    // A new note: its row, its window placed by the new-note settings, its tray entry. Errors
    // are raised; the row and the window are then gone again.
    TfSObject *NewSObject();
    // Builds the window of one stored note from the current row of ds and shows it.
    // welcome: the delivered welcome note at the first start, which is centred, sets the pale
    // palette and writes the autostart entry when it is missing.
    TfSObject *loadNote(TDataSet &ds, bool welcome = false);
    // Loads every note on the desktop at start-up (one new note when the table is empty). At
    // the delivered database's first start the welcome note is treated as loadNote says; from
    // then on it is a note like any other, and the person's choices stand.
    void loadObjects();
    // Puts the note's entry on top of the tray menu and gives the note its tag.
    void addToMenu(TfSObject *note);
    // A note's tray entry was clicked: its window gets the focus.
    void ObjClick(QAction *item);

    // Saves every open note and frees all windows (shut-down). When a note's text cannot be
    // saved, canAsk lets the person choose in one message to try again or to quit anyway;
    // without it (a termination signal) the saves are tried again for UnattendedRetryMs. Text
    // that stays unsaved is left in the rescue file beside the database, else in the home
    // folder. False when the person closed the message without an answer, or the text could
    // not be kept where the message said: then the notes stay as they are, and the program
    // goes on.
    // A damaged file asks nothing: no try again can help. Without canAsk the unsaved text goes
    // to the rescue file at once; with it the notes stay, and damagedFileMet is emitted.
    bool closeNotesAtExit(bool canAsk = true);
    // Before the repair of a damaged file: every open note is saved once more, and the text of
    // those that stay unsaved goes to the rescue file. The file written, empty when all was
    // saved; none (and *error) when no place took the text. Once the text is kept, the exit
    // saves and asks nothing more.
    std::optional<QString> keepUnsavedText(QString *error);
    // How long one round of saves at exit waits behind another program's lock, all notes
    // together; and how long an exit that cannot ask goes on trying.
    static constexpr int ExitSaveWaitMs = 2000;
    static constexpr int UnattendedRetryMs = 3000;
    // How often failed automatic saves are tried again while their cause lasts.
    static constexpr int RetryMs = 10000;
    QTimer *retryTimer() const { return m_retry; }
    // Frees every window and its tray entry without saving.
    void freeAll();
    // Another copy of the program now writes the database: the text of every note that is not
    // saved goes to the rescue file (beside the database, else in the home folder) and every
    // window is freed without a save. The file written; "" when no text was unsaved, or when no
    // place took it (then *error says why).
    QString leaveToAnotherCopy(QString *error);

    QAction *menuItem(int tag) const override;
    bool ask(const QString &message, const QString &caption) override;
    void showHelp() override;
    bool openFile(const QString &path, QString *error) override;
    void showError(const QString &message) override;
    void fileDamaged() override;
    void autoSaveFailed(int code, const QString &message) override;
    void autoSaveSucceeded() override;
    // While the notes are saved at exit, the exit's own saves and its one message take over.
    bool savesFailing() const override { return m_closing || !m_failureCause.isEmpty(); }

signals:
    // The delivered welcome note was loaded at the first start: the program's autostart entry
    // is written if missing.
    void welcomeNoteLoaded();
    // A save (once while the cause lasts), or a note's own archive, delete or dropped picture,
    // met a damaged file: only the repair helps.
    void damagedFileMet();

private:
    // The first start is over: the welcome notes keep the place they were shown at, and no
    // later start treats them again.
    void endFirstStart(const QList<TfSObject *> &welcomed);
    // Takes the window out of the lists; it is the caller's now (null when it was none of
    // ours).
    std::unique_ptr<TfSObject> take(TfSObject *note);
    // Frees the window at once: a window half made.
    void forget(TfSObject *note);
    // Frees the window of a note that was closed, with its tray entry.
    void release(TfSObject *note);
    void retryFailedSaves();
    // No note on the desktop has a failed save left: nothing more is tried, and the next
    // failure is told again.
    void endRetriesWhenNothingFails();
    // Saves every open note once; how many notes' text stayed unsaved, and why.
    struct ExitFailure
    {
        int count = 0;
        QString why;
        QString detail; // the engine's words, when why has none of ours
        bool damaged = false;
    };
    ExitFailure saveAllAtExit(QDeadlineTimer deadline);
    // Where the text of notes that cannot be saved may go, the first place first.
    static QStringList rescueFolders();
    QList<SaveTrouble::UnsavedText> unsavedTexts() const;
    // Writes the text of every note that is not saved into the rescue file of firstFolder, else
    // of the next folder that takes it; the file written, or empty (and *error) when none did.
    QString leaveUnsavedText(const QString &firstFolder, QString *error = nullptr);
    // After quitting anyway: the text goes where the question said (nowhere for an empty
    // folder), and the person is told when it went elsewhere. False when no place took it.
    bool leaveUnsavedTextAsTold(const QString &folder);
    // The exit did not happen: the notes go on saving as before.
    void stayOpen();

    Settings &m_settings;
    Shell &m_shell;
    QPointer<QMenu> m_menu;
    QAction *m_separator = nullptr; // tag 999; none until the first note entry
    int m_menuTag = 1;              // tag of the next note entry
    TfSObject *m_last = nullptr;
    std::unique_ptr<TDataSet> m_qNewObj;
    std::vector<std::unique_ptr<TfSObject>> m_windows;
    QList<TfSObject *> m_list;
    QTimer *m_retry = nullptr;
    QString m_failureCause;   // of the failed automatic saves reported last; "" while saves work
    bool m_closing = false;   // the notes are being saved at exit
    bool m_restoring = false; // restoreNote at work
    bool m_textKept = false;  // for the repair: nothing is left to save at exit

public:
    // Builds the window of an archived note coming back (loadNote), which writes nothing to its
    // row meanwhile; when that fails, the half-made window is gone again and the error raised.
    TfSObject *restoreNote(TDataSet &ds);
};
