#include "Desktop.h"
#include "E2E.h"
#include "IniFile.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Desktop::Accessible;
using E2E::Program;

namespace {

QString windowNamed(const QString &pattern)
{
    return E2E::windowsNamed(pattern).value(0);
}

// The program's window named name, as a screen reader finds it.
std::optional<Accessible> accessibleWindow(const Accessible &root, const QString &name)
{
    for (const Accessible &window : root.children()) {
        if (window.name() == name)
            return window;
    }
    return std::nullopt;
}

// Clicks the push button named button in a window of the program named window (a note without
// a first line bears the program's name, as its message boxes do).
bool clickButton(const Accessible &root, const QString &window, const QString &button)
{
    for (const Accessible &found : root.children()) {
        if (found.name() != window)
            continue;
        if (const std::optional<Accessible> control = found.find(button, Accessible::PushButton)) {
            E2E::clickAt(control->centre());
            return true;
        }
    }
    return false;
}

// The settings dialog's X: the first edit of the right column.
std::optional<Accessible> editX(const Accessible &dialog)
{
    const QRect area = dialog.extents();
    std::optional<Accessible> edX;
    for (const Accessible &a : dialog.tree()) {
        if (a.role() != Accessible::Text || !a.showing())
            continue;
        const QRect r = a.extents();
        if (r.center().x() > area.center().x() &&
            (!edX || r.top() < edX->extents().top() ||
             (r.top() == edX->extents().top() && r.left() < edX->extents().left())))
            edX = a;
    }
    return edX;
}

// The keyboard into the text of the note "Alpha" (window note, at 100,100), at its end.
void typeAtTheEndOfAlpha(const QString &note)
{
    E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), note});
    E2E::clickAt(QPoint(200, 200));
    E2E::key(QStringLiteral("ctrl+End"));
}

// The windows on the screen whose name matches pattern (Qt's hidden leader window bears the
// program's name too).
QStringList shownNamed(const QString &pattern)
{
    QString found;
    E2E::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), pattern},
                 &found);
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool hasAbove(const QString &window)
{
    return E2E::windowStates(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
}

// Every window of the list stands above the window below in the window manager's stacking.
bool allAbove(const QStringList &windows, const QString &below)
{
    const QStringList order = E2E::stackingOrder();
    for (const QString &window : windows) {
        if (order.indexOf(window) <= order.indexOf(below))
            return false;
    }
    return true;
}

QString artifact(const char *name)
{
    QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
    return QStringLiteral(ARTIFACTS_DIR "/") + QLatin1String(name);
}

} // namespace

// The real program's boxes and windows around its notes, under a window manager, with the
// desktop's notification area and screen-reader bus of the test's own: every box opens above
// the notes kept on top and takes the focus, quitting while a question is open ends in order,
// the archive comes back from the task bar, and help keeps its place.
class TestBoxesOnDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<Desktop::Bus> m_bus;
    QDBusConnection m_connection{QString()};
    std::unique_ptr<Desktop::TrayHost> m_tray;
    std::unique_ptr<Desktop::AccessibilityBus> m_accessibility;

    // Starts the program in folder on the test's bus; its tray icon is registered on return.
    void start(Program &program)
    {
        m_tray->items.clear();
        Desktop::useBus(program.process(), m_bus->address);
        QVERIFY(program.startAndWait());
        QTRY_VERIFY_WITH_TIMEOUT(!m_tray->items.isEmpty(), 10000);
    }

    // A program folder with the delivered rows and the note "Alpha", not on top, after more.
    static QString folderWithAlpha(const QTemporaryDir &dir, const QString &moreSql = QString())
    {
        const QString folder = TestDb::makeProgramFolder(dir.path(), moreSql, true, true);
        E2E::addNote(folder, QStringLiteral("Alpha"), QRect(100, 100, 240, 180));
        return folder;
    }

    // The settings row that makes the delete button ask first.
    static QString askingBeforeDeleting()
    {
        return QStringLiteral("update params set cValue='0' where cName='rgToDeleteArchive';");
    }

    std::optional<Accessible> root() const
    {
        return Desktop::waitForApplicationRoot(m_connection, QStringLiteral("Tackly!"));
    }

    // A new note by the hot key; its window joins notes once it is on the screen.
    static void newNote(QStringList *notes)
    {
        const QStringList before = E2E::stackingOrder();
        E2E::key(QStringLiteral("ctrl+alt+n"));
        QString note;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &window : E2E::stackingOrder()) {
                    if (!before.contains(window))
                        note = window;
                }
                return !note.isEmpty();
            }(),
            10000);
        notes->append(note);
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<Desktop::Bus>();
        QVERIFY2(!m_bus->address.isEmpty(), "no D-Bus daemon");
        m_connection = m_bus->connection();
        QVERIFY(m_connection.isConnected());
        m_tray = std::make_unique<Desktop::TrayHost>(m_connection);
        m_accessibility = std::make_unique<Desktop::AccessibilityBus>(m_connection, m_bus->address);
    }

    void cleanupTestCase()
    {
        m_accessibility.reset();
        m_tray.reset();
        m_connection = QDBusConnection(QString());
        m_bus.reset();
    }

    // With the delivered settings: the centred welcome note and two new centred notes, all kept
    // on top. The settings dialog's input check and an error both open above all of them, take
    // the focus and a click; afterwards the settings dialog, active again, stands above them,
    // and once it is closed the notes are on top again.
    void boxesStandAboveTheNotesOnTop()
    {
        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), true, true);
        Program program(folder);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Welcome to Tackly!$"), 1));
        QStringList notes = {windowNamed(QStringLiteral("^Welcome to Tackly!$"))};
        newNote(&notes);
        newNote(&notes);
        for (const QString &note : std::as_const(notes))
            QTRY_VERIFY_WITH_TIMEOUT(hasAbove(note), 10000);

        // The settings dialog: "at the coordinates", then a letter typed into X.
        QVERIFY(m_tray->choose(5, program.pid()));
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Settings$"), 1));
        const QString settings = windowNamed(QStringLiteral("^Settings$"));
        const std::optional<Accessible> app = root();
        QVERIFY(app);
        std::optional<Accessible> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = accessibleWindow(*app, QStringLiteral("Settings"))),
                                 10000);
        const std::optional<Accessible> coordinates =
            dialog->find(QStringLiteral("at the coordinates"));
        QVERIFY(coordinates);
        E2E::clickAt(coordinates->centre());
        const std::optional<Accessible> edX = editX(*dialog);
        QVERIFY(edX);
        E2E::clickAt(edX->centre());
        E2E::key(QStringLiteral("End"));
        E2E::xdotool({QStringLiteral("type"), QStringLiteral("a")});

        QVERIFY(E2E::waitForWindows(QStringLiteral("^Input error$"), 1));
        const QString inputCheck = windowNamed(QStringLiteral("^Input error$"));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::stackingOrder().value(E2E::stackingOrder().size() - 1),
                                  inputCheck, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), inputCheck, 10000);
        E2E::screenshot(artifact("box-input-check.png"));
        QVERIFY(clickButton(*app, QStringLiteral("Input error"), QStringLiteral("OK")));
        QTRY_VERIFY_WITH_TIMEOUT(E2E::windowsNamed(QStringLiteral("^Input error$")).isEmpty(),
                                 10000);
        for (const QString &note : std::as_const(notes))
            QVERIFY(hasAbove(note));
        // Back in the settings dialog, which stands above the notes while it is active.
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), settings, 10000);
        for (const QString &note : std::as_const(notes))
            QTRY_VERIFY_WITH_TIMEOUT(allAbove({settings}, note), 10000);
        // The letter goes again (the edit has the focus back), then the dialog closes.
        E2E::key(QStringLiteral("BackSpace"));
        E2E::key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::isViewable(settings), 10000);

        // A new note that cannot be stored: its error.
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        program.expectErrorLine(QStringLiteral(
            "^warning: tackly\\.shell: a new note could not be made: no more notes$"));
        QVERIFY(pDB->CMD(QStringLiteral("create trigger refuse before insert on objects "
                                        "begin select raise(abort, 'no more notes'); end")));
        E2E::key(QStringLiteral("ctrl+alt+n"));
        QString error;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(error = E2E::stackingOrder().value(E2E::stackingOrder().size() - 1)).isEmpty() &&
                !notes.contains(error) && E2E::isViewable(error),
            10000);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), error, 10000);
        E2E::screenshot(artifact("box-error.png"));
        QVERIFY(clickButton(*app, QStringLiteral("Tackly!"), QStringLiteral("OK")));
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::stackingOrder().contains(error), 10000);
        for (const QString &note : std::as_const(notes))
            QVERIFY(hasAbove(note));
        const QStringList order = E2E::stackingOrder();
        QCOMPARE(QSet<QString>(order.end() - notes.size(), order.end()),
                 QSet<QString>(notes.begin(), notes.end()));

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
    }

    // A quit while a note asks whether to delete it: the question ends, every note is saved as
    // at any exit, the note stays, and the program ends cleanly.
    void quitDuringTheDeleteQuestion_data()
    {
        QTest::addColumn<QString>("quit");
        QTest::newRow("quit key") << "key";
        QTest::newRow("termination signal") << "signal";
        QTest::newRow("tray exit") << "tray";
    }
    void quitDuringTheDeleteQuestion()
    {
        QFETCH(QString, quit);
        QTemporaryDir dir;
        const QString folder = folderWithAlpha(dir, askingBeforeDeleting());
        Program program(folder);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        const QString note = windowNamed(QStringLiteral("^Alpha$"));
        // Typed, and not yet saved: the note keeps the focus.
        typeAtTheEndOfAlpha(note);
        E2E::xdotool({QStringLiteral("type"), QStringLiteral(" typed")});

        const std::optional<Accessible> app = root();
        QVERIFY(app);
        // The note's name follows its first line.
        QTRY_VERIFY_WITH_TIMEOUT(
            clickButton(*app, QStringLiteral("Alpha typed"), QStringLiteral("Archive/delete")),
            10000);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Tackly$"), 1));
        const QString question = windowNamed(QStringLiteral("^Tackly$"));
        QTRY_VERIFY_WITH_TIMEOUT(E2E::isViewable(question), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::stackingOrder().value(E2E::stackingOrder().size() - 1),
                                  question, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), question, 10000);

        if (quit == QLatin1String("key"))
            E2E::key(QStringLiteral("ctrl+alt+z"));
        else if (quit == QLatin1String("signal"))
            program.process().terminate();
        else
            QVERIFY(m_tray->choose(1, program.pid()));
        QVERIFY(program.waitForExit());
        const QString errors = program.errorOutput();
        QVERIFY2(!errors.contains(QStringLiteral("AddressSanitizer")), qPrintable(errors));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where arch=0")), 2);
        QCOMPARE(pDB->Str(QStringLiteral("select tData from objects where tData like 'Alpha%'")),
                 QStringLiteral("Alpha typed\r\n"));
    }

    // The archive minimised by the window manager comes back, normal, in front and active.
    void minimisedArchiveComesBack_data()
    {
        QTest::addColumn<bool>("byTray");
        QTest::newRow("archive key") << false;
        QTest::newRow("tray item") << true;
    }
    void minimisedArchiveComesBack()
    {
        QFETCH(bool, byTray);
        QTemporaryDir dir;
        const QString folder = folderWithAlpha(dir);
        Program program(folder);
        start(program);
        E2E::key(QStringLiteral("ctrl+alt+a"));
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Note archive$"), 1));
        const QString archive = windowNamed(QStringLiteral("^Note archive$"));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), archive, 10000);

        E2E::xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), archive});
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::isViewable(archive), 10000);
        if (byTray)
            QVERIFY(m_tray->choose(6, program.pid()));
        else
            E2E::key(QStringLiteral("ctrl+alt+a"));
        QTRY_VERIFY_WITH_TIMEOUT(E2E::isViewable(archive), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), archive, 10000);
        QVERIFY(!E2E::windowStates(archive).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
    }

    // Help opens wholly on the screen; coming back from another program finds it where the
    // reader left it; coming from another window of the program loads it anew, at its top.
    void helpKeepsItsPlace()
    {
        QTemporaryDir dir;
        const QString folder = folderWithAlpha(dir);
        Program program(folder);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        const QString note = windowNamed(QStringLiteral("^Alpha$"));
        E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), note});
        E2E::key(QStringLiteral("F1"));
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Help$"), 1));
        const QString help = windowNamed(QStringLiteral("^Help$"));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), help, 10000);

        // The whole frame, title bar included, lies on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(QRect(0, 0, 1280, 1024).contains(E2E::frameGeometry(help)), 10000);

        const std::optional<Accessible> app = root();
        QVERIFY(app);
        std::optional<Accessible> window;
        QTRY_VERIFY_WITH_TIMEOUT((window = accessibleWindow(*app, QStringLiteral("Help"))), 10000);
        std::optional<Accessible> scrollBar;
        for (const Accessible &a : window->tree()) {
            if (a.role() == Accessible::ScrollBar && a.showing() &&
                a.extents().height() > a.extents().width())
                scrollBar = a;
        }
        QVERIFY(scrollBar);
        QCOMPARE(scrollBar->value(), 0.0);
        // Scrolled by two steps.
        E2E::key(QStringLiteral("Down"));
        QTRY_VERIFY_WITH_TIMEOUT(scrollBar->value() > 0, 10000);
        const double oneStep = scrollBar->value();
        E2E::key(QStringLiteral("Down"));
        QTRY_VERIFY_WITH_TIMEOUT(scrollBar->value() > oneStep, 10000);
        const double place = scrollBar->value();

        // Another program's window, then help again.
        QProcess other;
        other.start(QStringLiteral("xmessage"),
                    {QStringLiteral("-name"), QStringLiteral("otherprogram"),
                     QStringLiteral("another program")});
        QVERIFY(E2E::waitForWindows(QStringLiteral("^otherprogram$"), 1));
        const QString otherWindow = windowNamed(QStringLiteral("^otherprogram$"));
        E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow});
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), otherWindow, 10000);
        E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), help});
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), help, 10000);
        // One step further from where the reader was; a document loaded anew would stand one
        // step from its top.
        E2E::key(QStringLiteral("Down"));
        QTRY_VERIFY_WITH_TIMEOUT(scrollBar->value() > place, 10000);
        other.kill();
        other.waitForFinished(5000);

        // A note of the program, then help again.
        E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), note});
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), note, 10000);
        E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), help});
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), help, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(scrollBar->value(), 0.0, 10000);

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
    }

    // The archive is open behind every window here, so a window manager that chooses where the
    // keyboard goes after a box would choose it. A box answered, the keys go on to the window
    // that opened it: the note (a question about deleting it), the settings dialog (an input
    // check), the archive (the question of Ctrl+Delete).
    void keyboardComesBackAfterABox_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("note") << "note";
        QTest::newRow("settings dialog") << "settings";
        QTest::newRow("archive") << "archive";
    }
    void keyboardComesBackAfterABox()
    {
        QFETCH(QString, opener);
        QTemporaryDir dir;
        const QString folder = folderWithAlpha(dir, askingBeforeDeleting());
        E2E::addNote(folder, QStringLiteral("Beta"), QRect(0, 0, 240, 180), true);
        Program program(folder);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        const QString note = windowNamed(QStringLiteral("^Alpha$"));
        E2E::key(QStringLiteral("ctrl+alt+a"));
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Note archive$"), 1));
        const QString archive = windowNamed(QStringLiteral("^Note archive$"));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), archive, 10000);
        const std::optional<Accessible> app = root();
        QVERIFY(app);

        QString window;
        if (opener == QLatin1String("note")) {
            window = note;
            typeAtTheEndOfAlpha(note);
            QVERIFY(clickButton(*app, QStringLiteral("Alpha"), QStringLiteral("Archive/delete")));
        } else if (opener == QLatin1String("settings")) {
            QVERIFY(m_tray->choose(5, program.pid()));
            QVERIFY(E2E::waitForWindows(QStringLiteral("^Settings$"), 1));
            window = windowNamed(QStringLiteral("^Settings$"));
            QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), window, 10000);
            std::optional<Accessible> dialog;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = accessibleWindow(*app, QStringLiteral("Settings"))),
                                     10000);
            const std::optional<Accessible> coordinates =
                dialog->find(QStringLiteral("at the coordinates"));
            QVERIFY(coordinates);
            E2E::clickAt(coordinates->centre());
            const std::optional<Accessible> edX = editX(*dialog);
            QVERIFY(edX);
            E2E::clickAt(edX->centre());
            E2E::key(QStringLiteral("End"));
            E2E::xdotool({QStringLiteral("type"), QStringLiteral("a")});
        } else {
            window = archive;
            std::optional<Accessible> beta;
            QTRY_VERIFY_WITH_TIMEOUT((beta = app->find(QStringLiteral("Beta"))), 10000);
            E2E::clickAt(beta->centre());
            E2E::key(QStringLiteral("ctrl+Delete"));
        }

        // The box, answered by the mouse with the answer that keeps everything.
        QString box;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(box = E2E::activeWindow()).isEmpty() && box != window && box != archive, 10000);
        const QString boxName = opener == QLatin1String("settings") ? QStringLiteral("Input error")
                                : opener == QLatin1String("note")   ? QStringLiteral("Tackly")
                                                                  : QStringLiteral("Confirmation");
        QVERIFY(clickButton(*app, boxName,
                            opener == QLatin1String("settings") ? QStringLiteral("OK")
                                                                : QStringLiteral("No")));
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::stackingOrder().contains(box), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), window, 10000);

        // The keys reach the window that opened the box.
        if (opener == QLatin1String("note")) {
            E2E::xdotool({QStringLiteral("type"), QStringLiteral("Q")});
            E2E::key(QStringLiteral("ctrl+alt+z"));
            QVERIFY(program.waitForExit());
            TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
            QCOMPARE(
                pDB->Str(QStringLiteral("select tData from objects where tData like 'Alpha%'")),
                QStringLiteral("AlphaQ\r\n"));
            return;
        }
        if (opener == QLatin1String("settings"))
            E2E::key(QStringLiteral("BackSpace"));
        // Escape closes the window that has the keyboard, and only that one.
        E2E::key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::isViewable(window), 10000);
        if (window != archive)
            QVERIFY(E2E::isViewable(archive));
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
    }

    // The archive opens while another program holds the file: the note left behind cannot be
    // saved (a notice, which waits for nobody) and the archive's list cannot be read (a box that
    // waits for an answer). The box that has the keyboard stands in front, where the person reads
    // what a key will answer: no notice is drawn over it. Answered, the keyboard is back in the
    // archive, and the notice is on the screen.
    void noticeNeverStandsOverAWaitingBox()
    {
        QTemporaryDir dir;
        const QString folder = folderWithAlpha(dir);
        Program program(folder);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        typeAtTheEndOfAlpha(windowNamed(QStringLiteral("^Alpha$")));
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QVERIFY(pDB->CMD(QStringLiteral("begin exclusive")));
        program.expectLockedSaves();
        program.expectErrorLine(QStringLiteral("^warning: tackly\\.core: database is locked$"));
        E2E::xdotool({QStringLiteral("type"), QStringLiteral(" typed")});

        E2E::key(QStringLiteral("ctrl+alt+a"));
        // The archive's box, titled with the program's name, as the notice is.
        QString box;
        QTRY_VERIFY_WITH_TIMEOUT(
            shownNamed(QStringLiteral("^Tackly!$")).contains(box = E2E::activeWindow()), 20000);
        for (int look = 0; look < 10 && E2E::stackingOrder().contains(box); ++look) {
            QCOMPARE(E2E::stackingOrder().constLast(), box);
            QTest::qWait(300);
        }
        E2E::screenshot(artifact("box-without-a-notice-over-it.png"));

        E2E::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::stackingOrder().contains(box), 10000);
        const QString archive = windowNamed(QStringLiteral("^Note archive$"));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), archive, 10000);
        // The notice, once the box is answered; the keyboard stays in the archive.
        QTRY_COMPARE_WITH_TIMEOUT(shownNamed(QStringLiteral("^Tackly!$")).size(), 1, 20000);
        QCOMPARE(E2E::activeWindow(), archive);
        QVERIFY(pDB->CMD(QStringLiteral("rollback")));
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
    }

    // The note typed into stands in the middle of the screen, where the notice stood before, or
    // in the corner where it stands now. While another program holds the file, the notice about
    // the saves stands clear of the note and the note keeps the keyboard; once the file may be
    // written, the text is saved and the notice goes by itself. A second time, one notice again;
    // it takes the keyboard by the window manager's key and closes with Escape.
    void saveNoticeBesideTheNote_data()
    {
        QTest::addColumn<QRect>("note");
        QTest::newRow("note in the middle") << QRect(520, 392, 240, 240);
        QTest::newRow("note in the notice's corner") << QRect(1030, 774, 240, 240);
    }
    void saveNoticeBesideTheNote()
    {
        QFETCH(QRect, note);
        QTemporaryDir dir;
        // Alpha alone, without the welcome note in the middle.
        const QString folder = TestDb::makeProgramFolder(
            dir.path(), QStringLiteral("delete from objects;"), true, true);
        E2E::addNote(folder, QStringLiteral("Alpha"), note);
        Program program(folder);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        const QString alpha = windowNamed(QStringLiteral("^Alpha$"));
        E2E::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), alpha});
        E2E::clickAt(note.center());
        E2E::key(QStringLiteral("ctrl+End"));
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        program.expectLockedSaves();
        const auto savedText = [] {
            return pDB->Str(QStringLiteral("select tData from objects where tData like 'Alpha%'"));
        };

        for (const QString &typed : {QStringLiteral(" typed"), QStringLiteral(" again")}) {
            QVERIFY(pDB->CMD(QStringLiteral("begin exclusive")));
            E2E::xdotool({QStringLiteral("type"), typed});
            QTRY_COMPARE_WITH_TIMEOUT(shownNamed(QStringLiteral("^Tackly!$")).size(), 1, 20000);
            const QString notice = shownNamed(QStringLiteral("^Tackly!$")).constFirst();
            QTRY_VERIFY_WITH_TIMEOUT(QRect(0, 0, 1280, 1024).contains(E2E::frameGeometry(notice)),
                                     10000);
            QVERIFY(!E2E::frameGeometry(notice).intersects(E2E::frameGeometry(alpha)));
            QCOMPARE(E2E::activeWindow(), alpha);
            E2E::screenshot(artifact(typed == QLatin1String(" typed")
                                         ? "notice-beside-the-note.png"
                                         : "notice-beside-the-note-again.png"));
            if (typed == QLatin1String(" again")) {
                // From the keyboard: the window manager's key to the notice, then Escape.
                E2E::key(QStringLiteral("alt+Tab"));
                QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), notice, 10000);
                E2E::key(QStringLiteral("Escape"));
                QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("^Tackly!$")).isEmpty(), 10000);
                QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), alpha, 10000);
                QVERIFY(pDB->CMD(QStringLiteral("rollback")));
                break;
            }
            // The file may be written again: the text is saved, and the notice goes by itself.
            QVERIFY(pDB->CMD(QStringLiteral("rollback")));
            QTRY_COMPARE_WITH_TIMEOUT(savedText(), QStringLiteral("Alpha typed\r\n"), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("^Tackly!$")).isEmpty(), 10000);
        }
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(savedText(), QStringLiteral("Alpha typed again\r\n"));
    }

    // The question at quit about notes that cannot be saved. Escape: the program goes on as it
    // was, with the typed text in its note and nothing in a rescue file; once the file can be
    // written again, quitting saves the text. A termination, which cannot wait for an answer:
    // the question goes, and the text is left in the rescue file beside the database.
    void closingTheQuestionAtQuit_data()
    {
        QTest::addColumn<bool>("terminated");
        QTest::newRow("Escape") << false;
        QTest::newRow("termination") << true;
    }
    void closingTheQuestionAtQuit()
    {
        QFETCH(bool, terminated);
        QTemporaryDir dir;
        QTemporaryDir home;
        const QString folder = folderWithAlpha(dir);
        const QString rescue = folder + QStringLiteral("tackly-unsaved.txt");
        Program program(folder);
        QProcessEnvironment env = program.process().processEnvironment();
        if (env.isEmpty())
            env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        program.process().setProcessEnvironment(env);
        start(program);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        const QString note = windowNamed(QStringLiteral("^Alpha$"));
        typeAtTheEndOfAlpha(note);
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QVERIFY(pDB->CMD(QStringLiteral("begin exclusive")));
        program.expectLockedSaves();
        E2E::xdotool({QStringLiteral("type"), QStringLiteral(" typed")});

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QString question;
        QTRY_VERIFY_WITH_TIMEOUT(!(question = E2E::activeWindow()).isEmpty() && question != note &&
                                     E2E::isViewable(question),
                                 15000);
        E2E::screenshot(artifact("box-question-at-quit.png"));
        if (terminated) {
            program.process().terminate();
            QVERIFY(program.waitForExit());
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            QVERIFY(pDB->CMD(QStringLiteral("rollback")));
            QFile file(rescue);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("\nAlpha typed\n"));
            return;
        }
        E2E::key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::stackingOrder().contains(question), 10000);
        QCOMPARE(program.process().state(), QProcess::Running);
        QVERIFY(E2E::isViewable(note));
        QVERIFY(!QFile::exists(rescue));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("tackly-unsaved.txt"))));

        QVERIFY(pDB->CMD(QStringLiteral("rollback")));
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(pDB->Str(QStringLiteral("select tData from objects where tData like 'Alpha%'")),
                 QStringLiteral("Alpha typed\r\n"));
        QVERIFY(!QFile::exists(rescue));
    }

    // A notes' file that is empty cannot be used: the start-up box says in the desktop's
    // language (the stored one cannot be read) which file, what happened and what to do, with
    // none of the engine's words. A termination while it waits ends the program at once, as a
    // normal end.
    void terminationDuringAStartUpBox()
    {
        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), true, true);
        const QString database = folder + QStringLiteral("tackly.mdb");
        QFile empty(database);
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.close();
        Program program(folder);
        program.expectErrorLine(
            QStringLiteral("^warning: tackly\\.shell: .* is no notes file of Tackly\\.$"));
        QProcessEnvironment env = program.process().processEnvironment();
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        program.process().setProcessEnvironment(env);
        Desktop::useBus(program.process(), m_bus->address);
        program.start();

        QString box;
        QTRY_VERIFY_WITH_TIMEOUT(!(box = E2E::activeWindow()).isEmpty() && E2E::isViewable(box) &&
                                     E2E::windowsNamed(QStringLiteral("^Tackly!$")).contains(box),
                                 15000);
        const std::optional<Accessible> app = root();
        QVERIFY(app);
        QString text;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Accessible &a : app->tree()) {
                    if (a.name().contains(QDir::toNativeSeparators(database)))
                        text = a.name();
                }
                return !text.isEmpty();
            }(),
            10000);
        E2E::screenshot(artifact("box-start-up-russian.png"));
        const IniFile russian(folder + QStringLiteral("lang/Russian.lng"));
        for (const char *key : {"14014", "14027"}) {
            const QString part = russian.ReadString(QStringLiteral("TERMS"), QLatin1String(key),
                                                    QStringLiteral("#"));
            QVERIFY2(text.contains(part), qPrintable(text));
        }
        QVERIFY2(text.startsWith(QStringLiteral("Tackly не может запуститься")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("no such table")), qPrintable(text));

        program.process().terminate();
        QVERIFY(program.waitForExit(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QFileInfo(database).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBoxesOnDesktop)
#include "tst_e2e_boxes.moc"
