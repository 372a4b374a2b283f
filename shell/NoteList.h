#pragma once

#include "NoteHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class Settings;
class TDataSet;
class TfSObject;

// The note windows of the running program: it creates them, gives each its tray entry, loads the
// stored notes at start-up and frees the windows at exit. Every window it made stays its own until
// then; a closed (archived or deleted) note stays hidden in the list.
class NoteList : public QObject, public NoteHost
{
    Q_OBJECT
public:
    // Note entries go on top of trayMenu, above a separator of their own.
    NoteList(Settings &settings, QMenu *trayMenu, QObject *parent = nullptr);
    ~NoteList() override;

    // Every note window listed in this run (loaded, new, restored), in the order of creation.
    const QList<TfSObject *> &listSObjects() const { return m_list; }
    // The note most recently made by NewSObject, while it is not closed; else null.
    TfSObject *lastSObject() const { return m_last; }
    QAction *noteSeparator() const { return m_separator; }

    // Opens the data set through which new notes' rows are appended, for the whole run.
    void openNewNoteDataSet();

    // Makes one note window; tolist puts it into listSObjects.
    TfSObject *CreateObject(bool tolist);
    // A new note: its row, its window placed by the new-note settings, its tray entry. Errors
    // are raised; the row and the window are then gone again.
    TfSObject *NewSObject();
    // Builds the window of one stored note from the current row of ds and shows it.
    // startUp: the delivered welcome note is centred and sets the pale palette.
    TfSObject *loadNote(TDataSet &ds, bool startUp = false);
    // Loads every note on the desktop at start-up (one new note when the table is empty).
    void loadObjects();
    // Puts the note's entry on top of the tray menu and gives the note its tag.
    void addToMenu(TfSObject *note);
    // A note's tray entry was clicked: its window gets the focus.
    void ObjClick(QAction *item);

    // Saves every open note and frees all windows (shut-down).
    void closeNotesAtExit();
    // Frees every window and its tray entry without saving.
    void freeAll();

    QAction *menuItem(int tag) const override;
    bool ask(const QString &message, const QString &caption) override;
    void showHelp() override;
    bool openFile(const QString &path, QString *error) override;
    void showError(const QString &message) override;

signals:
    // The delivered welcome note was loaded: the program's autostart entry is written if missing.
    void welcomeNoteLoaded();

private:
    void forget(TfSObject *note);

    Settings &m_settings;
    QPointer<QMenu> m_menu;
    QAction *m_separator = nullptr; // tag 999; none until the first note entry
    int m_menuTag = 1;              // tag of the next note entry
    TfSObject *m_last = nullptr;
    std::unique_ptr<TDataSet> m_qNewObj;
    std::vector<std::unique_ptr<TfSObject>> m_windows;
    QList<TfSObject *> m_list;

public:
    // Builds the window of an archived note coming back (loadNote); when that fails, the
    // half-made window is gone again and the error raised.
    TfSObject *restoreNote(TDataSet &ds);
};
