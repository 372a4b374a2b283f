#include "Desktop.h"
#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using E2E::Program;

namespace {

// Caption buttons are 18 pixels wide, one pixel apart, at the right of the 20-pixel caption bar,
// left to right: panel, colour, on top, roll-up, archive, delete.
constexpr int ButtonStep = 19;
constexpr int OnTopButton = 3;  // counted from the delete button
constexpr int RollUpButton = 2; // counted from the delete button

// The tray menu's entry of the one note: above its separator and the program's own items.
constexpr int NoteEntryFromBottom = 8;

QString artifact(const char *name)
{
    QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
    return QStringLiteral(ARTIFACTS_DIR "/") + QLatin1String(name);
}

QPoint captionButton(const QRect &note, int fromDelete)
{
    return QPoint(note.right() - 8 - fromDelete * ButtonStep, note.top() + 10);
}

QString storedText()
{
    return pDB->Str(QStringLiteral("select tData from objects"));
}

} // namespace

// The real program's keyboard under a window manager, with the desktop's notification area:
// a rolled-up note chosen in the tray keeps typing away from its hidden text, and the on-top
// button leaves its note with the keyboard while another window of the program was active.
class TestNoteKeyboard : public QObject
{
    Q_OBJECT
    std::unique_ptr<Desktop::Bus> m_bus;
    std::unique_ptr<Desktop::TrayHost> m_tray;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    std::unique_ptr<Program> m_program;

    // Starts the program on the test's bus over m_folder; the note "Alpha" is on the screen.
    QString start()
    {
        m_tray->items.clear();
        m_program = std::make_unique<Program>(m_folder);
        Desktop::useBus(m_program->process(), m_bus->address);
        if (!m_program->startAndWait() || !E2E::waitForWindows(QStringLiteral("^Alpha$"), 1))
            return QString();
        if (!QTest::qWaitFor([this] { return !m_tray->items.isEmpty(); }, 10000) ||
            !QTest::qWaitFor([] { return E2E::isShown(QStringLiteral("^Alpha$")); }, 10000))
            return QString();
        TestDb::connectGlobalDb(m_folder + QStringLiteral("tackly.mdb"));
        return E2E::windowsNamed(QStringLiteral("^Alpha$")).value(0);
    }

    // Opens the archive window by its hot key; true once it has the keyboard.
    static bool openArchive()
    {
        E2E::key(QStringLiteral("ctrl+alt+a"));
        if (!E2E::waitForWindows(QStringLiteral("^Note archive$"), 1))
            return false;
        const QString archive = E2E::windowsNamed(QStringLiteral("^Note archive$")).value(0);
        return QTest::qWaitFor([&] { return E2E::activeWindow() == archive; }, 10000);
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<Desktop::Bus>();
        QVERIFY2(!m_bus->address.isEmpty(), "no D-Bus daemon");
        m_tray = std::make_unique<Desktop::TrayHost>(m_bus->connection());
    }

    void cleanupTestCase()
    {
        m_tray.reset();
        m_bus.reset();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The delivered settings, in English, without the welcome note.
        m_folder = TestDb::makeProgramFolder(m_dir->path(), QStringLiteral("delete from objects;"),
                                             true, true);
        E2E::addNote(m_folder, QStringLiteral("Alpha"), QRect(40, 40, 300, 200));
    }

    void cleanup()
    {
        if (m_program) {
            E2E::key(QStringLiteral("ctrl+alt+z"));
            QVERIFY(m_program->waitForExit());
        }
        m_program.reset();
    }

    // Rolled up and chosen in the tray menu while the archive has the keyboard, the note is
    // active, yet what is typed (letters, Ctrl+A, Delete) changes nothing in its hidden text.
    // Unrolled by its button, it takes typing in its text.
    void rolledUpNoteChosenInTheTray()
    {
        TestDb::connectGlobalDb(m_folder + QStringLiteral("tackly.mdb"));
        QVERIFY(pDB->CMD(QStringLiteral("update objects set st=0")));
        const QString note = start();
        QVERIFY(!note.isEmpty());
        const QRect bar = E2E::windowRect(QStringLiteral("^Alpha$"));
        QCOMPARE(bar.height(), 20);
        QVERIFY(openArchive());

        QVERIFY(m_tray->choose(NoteEntryFromBottom, m_program->pid()));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), note, 10000);
        QVERIFY(E2E::xdotool({"type", "--delay", "20", "unseen"}));
        E2E::key(QStringLiteral("ctrl+a"));
        E2E::key(QStringLiteral("Delete"));
        E2E::screenshot(artifact("rolled-up-note-typed-into.png"));

        E2E::clickAt(captionButton(bar, RollUpButton));
        QTRY_VERIFY_WITH_TIMEOUT(E2E::windowGeometry(note).value(3) > 20, 10000);
        E2E::key(QStringLiteral("ctrl+End"));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", " seen"}));
        QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("Alpha seen\r\n"), 10000);
        E2E::screenshot(artifact("rolled-up-note-unrolled.png"));
    }

    // With the archive active, a click on the note's on-top button leaves the note active with
    // the keyboard in its text, though the button makes its window anew.
    void onTopButtonWhileTheArchiveIsActive()
    {
        const QString note = start();
        QVERIFY(!note.isEmpty());
        const QRect rect = E2E::windowRect(QStringLiteral("^Alpha$"));
        QVERIFY(openArchive());

        E2E::clickAt(captionButton(rect, OnTopButton));
        QTRY_VERIFY_WITH_TIMEOUT(
            E2E::windowStates(E2E::windowsNamed(QStringLiteral("^Alpha$")).value(0))
                .contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
            10000);
        const QString remade = E2E::windowsNamed(QStringLiteral("^Alpha$")).value(0);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), remade, 10000);
        E2E::key(QStringLiteral("ctrl+End"));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", " typed"}));
        QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("Alpha typed\r\n"), 10000);
        E2E::screenshot(artifact("on-top-button-with-the-archive.png"));
    }
};

QTEST_MAIN(TestNoteKeyboard)
#include "tst_e2e_notekeyboard.moc"
