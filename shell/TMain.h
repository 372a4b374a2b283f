#pragma once

#include "Autostart.h"
#include "HotKeys.h"
#include "Settings.h"
#include "Shell.h"

#include <QWidget>
#include <exception>
#include <memory>

class HotKeys;
class NoteList;
class QAction;
class QMenu;
class TrayIcon;

// The hidden main form: tray icon and menu, global hot keys, autostart, the program's settings
// and its note list. Closing it ends the program.
class TMain : public QWidget
{
    Q_OBJECT
public:
    // hotKeys: the program's global keys; null means the desktop's own (X11 when available).
    // shell: what opens files and addresses; null means the desktop's programs.
    explicit TMain(std::unique_ptr<HotKeys> hotKeys = nullptr,
                   std::unique_ptr<Shell> shell = nullptr, QWidget *parent = nullptr);
    ~TMain() override;

    Settings settings;

    // Tray menu. Note entries stand on top, the newest first.
    QMenu *TrayPopupMenu = nullptr;
    QAction *New1 = nullptr;
    QAction *mnuMainArh = nullptr;
    QAction *mnuOptions = nullptr;
    QAction *N2 = nullptr;
    QAction *Autorun = nullptr;
    QAction *N1 = nullptr;
    QAction *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *ExitItem = nullptr;

    NoteList *notes = nullptr; // the note windows

    // Global hot key: modifiers 3 (Ctrl+Alt) with the keys N, A or Z.
    void WMHotKey(int modifiers, int virtualKey);
    // A later start of the program handed over its first argument: "repair" ends the program for
    // the repair run (endForRepair); any other one becomes the window's caption the first time.
    void secondStart(const QString &argument);
    // Interface texts of the chosen language.
    void getCaptions();

    // Every way a person makes a note (the tray menu's New, Ctrl+Alt+N) comes here: a damaged
    // file leads to the repair, any other failure is told.
    void newNote();
    // The tray menu's new-note item.
    void New1Click();
    // Damage met while the program runs (a new note, a save, the archive): the person is told
    // once, in one message, that the file is damaged and that Tackly restarts to repair it;
    // text that could not be saved goes to the rescue file first, and the message says where.
    // Then this program ends and the repair run starts. Every place that meets a damaged file
    // goes this one way. When no place takes the unsaved text, the person is told so and the
    // program stays with it.
    void repairDamagedFile();
    // Every note is saved as at every exit, the program ends, and the repair run is started once
    // it has gone (repairAtExit). A program that is ending already only learns that the repair
    // run follows.
    void endForRepair();
    // Whether the repair run is to start once this program has ended; never after a termination
    // signal.
    bool repairAtExit() const;

    // Menu handlers.
    void mnuMainArhClick();
    void mnuOptionsClick();
    void AutorunClick();
    void mnuHelpClick();
    void mnuAboutClick();
    void ExitItemClick();
    // Ends the program (the exit item, the quit key): boxes still open end first, then Main
    // closes, every note is saved and freed.
    void quit();
    // Ends the program when nobody can be asked (a termination signal): notes whose text cannot
    // be saved leave it in the rescue file beside the database.
    void closeUnattended();

    HotKeys *hotKeys() const { return m_hotKeys.get(); }
    // Opens files and addresses with the desktop's programs (a fake in tests); the note list
    // and the about box are handed it.
    Shell &shell() const { return *m_shell; }
    TrayIcon *trayIcon() const { return m_tray; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // False when the program goes on after all (a question about unsaved notes).
    bool FormClose();
    // Tells the person why a new note could not be made.
    void newNoteFailed(const std::exception &error);
    void FormDestroy();
    void createTrayMenu();
    void writeWelcomeAutostart();

    std::unique_ptr<HotKeys> m_hotKeys;
    std::unique_ptr<Shell> m_shell;
    TrayIcon *m_tray = nullptr;
    Autostart m_autostart;
    bool m_closed = false;
    bool m_unattended = false;
    bool m_repairAtExit = false;
    bool m_repairing = false; // the damage was told and the repair is under way
};

extern TMain *Main;
