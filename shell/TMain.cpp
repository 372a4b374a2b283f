#include "TMain.h"

#include "Boxes.h"
#include "Errors.h"
#include "Failure.h"
#include "Forms.h"
#include "Glyphs.h"
#include "Guarded.h"
#include "HotKeys.h"
#include "Lang.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "Repair.h"
#include "SaveTrouble.h"
#include "ShellLog.h"
#include "TerminationSignals.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfHelp.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

TMain *Main = nullptr;

TMain::TMain(std::unique_ptr<HotKeys> hotKeys, std::unique_ptr<Shell> shell, QWidget *parent)
    : QWidget(parent)
    , m_hotKeys(std::move(hotKeys))
    , m_shell(shell ? std::move(shell) : createShell())
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Main"));
    FormCreate();
}

TMain::~TMain()
{
    FormDestroy();
}

void TMain::createTrayMenu()
{
    TrayPopupMenu = new QMenu(this);
    TrayPopupMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    // A note's entry cut to fit shows its whole first line as a tooltip.
    TrayPopupMenu->setToolTipsVisible(true);
    auto add = [this](const char *name, const QString &caption,
                      const QString &shortcut = QString()) {
        QAction *action = TrayPopupMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut)); // shown only: the keys are global
        return action;
    };
    New1 = add("New1", QStringLiteral("Новый"), QStringLiteral("Ctrl+Alt+N"));
    mnuMainArh = add("mnuMainArh", QStringLiteral("Архив"), QStringLiteral("Ctrl+Alt+A"));
    mnuMainArh->setVisible(false);
    mnuOptions = add("mnuOptions", QStringLiteral("Настройки"));
    N2 = TrayPopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Autorun = add("Autorun", QStringLiteral("Автозапуск"));
    Autorun->setCheckable(true);
    N1 = TrayPopupMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mnuHelp = add("mnuHelp", QStringLiteral("Справка"));
    mnuAbout = add("mnuAbout", QStringLiteral("О программе"));
    ExitItem = add("ExitItem", QStringLiteral("Выход"));

    connectGuarded(New1, &QAction::triggered, this, &TMain::New1Click);
    connectGuarded(mnuMainArh, &QAction::triggered, this, &TMain::mnuMainArhClick);
    connectGuarded(mnuOptions, &QAction::triggered, this, &TMain::mnuOptionsClick);
    connectGuarded(Autorun, &QAction::triggered, this, &TMain::AutorunClick);
    connectGuarded(mnuHelp, &QAction::triggered, this, &TMain::mnuHelpClick);
    connectGuarded(mnuAbout, &QAction::triggered, this, &TMain::mnuAboutClick);
    connectGuarded(ExitItem, &QAction::triggered, this, &TMain::ExitItemClick);
}

void TMain::FormCreate()
{
    createTrayMenu();

    // 1. The archive item is hidden in the form's design.
    mnuMainArh->setVisible(true);

    // 2. Hot keys.
    if (!m_hotKeys)
        m_hotKeys = createHotKeys();
    m_hotKeys->setParent(this);
    connectGuarded(m_hotKeys.get(), &HotKeys::activated, this, &TMain::WMHotKey);
    m_hotKeys->registerKeys();

    // 3. Caption a later start looks for. The native window is made (never shown) so the
    //    caption exists on the desktop as the program's one hidden window.
    setWindowTitle(QStringLiteral("Pinlet"));
    winId();

    // 4.
    objectsLoaded = false;

    // 5. Tray icon; a desktop without a tray leaves the program to its hot keys.
    m_tray = new TrayIcon(this);
    m_tray->setIcon(Glyphs::appIcon());
    m_tray->setToolTip(QCoreApplication::applicationName());
    m_tray->setMenu(TrayPopupMenu);
    m_tray->show();

    // 6. Autostart.
    Autorun->setChecked(m_autostart.exists());

    // 7. The note list.
    notes = new NoteList(settings, *m_shell, TrayPopupMenu, this);
    connect(notes, &NoteList::welcomeNoteLoaded, this, &TMain::writeWelcomeAutostart);
    // From the event loop: the save that met the damage has returned by then.
    connect(
        notes, &NoteList::damagedFileMet, this,
        [this] { guarded([this] { repairDamagedFile(); }); }, Qt::QueuedConnection);

    // 8. Data store.
    pDB->engine = QStringLiteral("msaccess");
    pDB->base = exePath + QStringLiteral("tackly.mdb");
    pDB->tryToConnect(true);

    // 9. The new-note data set, open for the whole run.
    notes->openNewNoteDataSet();
}

void TMain::FormDestroy()
{
    if (m_hotKeys)
        m_hotKeys->unregisterKeys();
    if (m_tray)
        m_tray->hide();
}

void TMain::WMHotKey(int modifiers, int virtualKey)
{
    if (modifiers != HotKeys::ModCtrlAlt)
        return;
    if (virtualKey == HotKeys::KeyN)
        newNote();
    if (virtualKey == HotKeys::KeyA && fArchive)
        mnuMainArhClick();
    if (virtualKey == HotKeys::KeyZ)
        quit();
}

void TMain::secondStart(const QString &argument)
{
    if (argument == QLatin1String("repair")) {
        endForRepair();
        return;
    }
    // Only the first such start renames the window; nothing is shown or brought forward.
    if (!argument.isEmpty() && windowTitle() == QLatin1String("Pinlet"))
        setWindowTitle(argument);
}

void TMain::mnuMainArhClick()
{
    fArchive->showArchive();
}

void TMain::mnuOptionsClick()
{
    fOptions->show();
    fOptions->raise();
    fOptions->activateWindow();
}

void TMain::AutorunClick()
{
    // The check follows the entry only when the change really happened.
    const bool wasOn = m_autostart.exists();
    QString error;
    const bool ok = wasOn ? m_autostart.disable(&error)
                          : m_autostart.enable(QCoreApplication::applicationFilePath(), &error);
    Autorun->setChecked(ok ? !wasOn : wasOn);
    if (ok)
        return;
    const QString entry = QDir::toNativeSeparators(m_autostart.entryPath());
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_autostart.entryPath()).path());
    QString text =
        wasOn ? langText(QStringLiteral("14033"),
                         QStringLiteral("Tackly could not stop starting with the system: the "
                                        "file %1 cannot be removed. Remove it yourself, or make "
                                        "the folder %2 writable, then choose Autostart again."))
              : langText(QStringLiteral("14032"),
                         QStringLiteral("Tackly could not set itself to start with the system: "
                                        "the file %1 cannot be written. Make sure that the "
                                        "folder %2 exists and can be written, then choose "
                                        "Autostart again."));
    text = text.arg(entry, folder);
    qCWarning(lcShell, "%s: %s", qPrintable(entry), qPrintable(error));
    // The system's own words, when it gave any, as a detail.
    if (!error.isEmpty())
        text += QStringLiteral("\n\n") + error;
    Boxes::message(text);
}

void TMain::mnuHelpClick()
{
    fHelp->show();
    fHelp->raise();
}

void TMain::mnuAboutClick()
{
    Boxes::exec(*fAbout);
}

void TMain::ExitItemClick()
{
    quit();
}

void TMain::quit()
{
    // A box waiting for an answer belongs to a handler that is still running, perhaps one of a
    // note: the boxes end first, and Main closes once that handler has returned. The quit's own
    // question must not stand behind one of them either.
    if (Boxes::depth() > 0) {
        const QPointer<TMain> self(this);
        Boxes::endAll([self] {
            if (self)
                self->close();
        });
        return;
    }
    close();
}

void TMain::closeUnattended()
{
    m_unattended = true;
    close();
}

void TMain::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        if (!FormClose()) {
            // The person chose to stay at the question about unsaved notes.
            m_closed = false;
            m_repairAtExit = false;
            event->ignore();
            return;
        }
        QCoreApplication::quit();
    }
    event->accept();
}

bool TMain::FormClose()
{
    // An open menu may show a note's entry or belong to a note.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    if (fArchive)
        fArchive->close();
    objectsLoaded = false;
    if (!notes->closeNotesAtExit(!m_unattended)) {
        objectsLoaded = true;
        return false;
    }
    Boxes::closeNotices();
    return true;
}

void TMain::New1Click()
{
    newNote();
}

void TMain::newNote()
{
    try {
        notes->NewSObject();
    } catch (const EDamagedDatabase &) {
        repairDamagedFile();
    } catch (const std::exception &e) {
        newNoteFailed(e);
    }
}

void TMain::repairDamagedFile()
{
    // One message, however many saves, notes or windows meet the damage.
    if (m_repairing)
        return;
    // A box still waits for an answer: a note's question, whose showing took the focus from the
    // note and so saved it. It ends first, as at quit (any answer would meet the damage again),
    // and the message comes once it has returned.
    if (Boxes::depth() > 0) {
        const QPointer<TMain> self(this);
        Boxes::endAll([self] {
            if (self)
                guarded([self] { self->repairDamagedFile(); });
        });
        return;
    }
    m_repairing = true;
    QString why;
    const std::optional<QString> kept = notes->keepUnsavedText(&why);
    if (!kept) {
        // The repair would lose the text: the program stays with it, and a later quit tries
        // again.
        m_repairing = false;
        Boxes::message(
            SaveTrouble::damagedNotRescued(pDB->base, SaveTrouble::rescueFile(exePath), why));
        return;
    }
    showDamagedNotice(kept->isEmpty() ? QString() : SaveTrouble::keptForRepair(*kept));
    endForRepair();
}

void TMain::endForRepair()
{
    m_repairAtExit = true;
    if (!m_closed)
        quit();
}

bool TMain::repairAtExit() const
{
    return m_repairAtExit && !m_unattended && !TerminationSignals::requested();
}

void TMain::newNoteFailed(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    qCWarning(lcShell, "a new note could not be made: %s", error.what());
    Boxes::message(Failure::message(
        langText(QStringLiteral("14005"), QStringLiteral("A new note could not be made in "
                                                         "%1: %2. %3 Then try again.")),
        pDB->base, error));
}

void TMain::writeWelcomeAutostart()
{
    if (m_autostart.exists())
        return;
    QString error;
    if (m_autostart.enable(QCoreApplication::applicationFilePath(), &error))
        Autorun->setChecked(true);
    else
        qCWarning(lcShell, "%s", qPrintable(error));
}
