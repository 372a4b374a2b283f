#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using E2E::Program;

namespace {

int visibleWindowsOf(const QString &pid)
{
    QString found;
    E2E::xdotool({"search", "--all", "--onlyvisible", "--pid", pid, "--name", "."}, &found);
    return int(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// The window with the keyboard focus is the program's and none of the stored notes': the new
// note has it, and what is typed goes there.
bool newNoteHasTheFocus(qint64 pid, const QStringList &storedNotes)
{
    QString found;
    E2E::xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", "."},
                 &found);
    const QString active = E2E::activeWindow();
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).contains(active) &&
           !storedNotes.contains(active);
}

// A program folder whose database holds one note, "Old".
QString oneNoteFolder(const QTemporaryDir &dir)
{
    const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), false, true);
    E2E::addNote(folder, QStringLiteral("Old"), QRect(100, 100, 220, 160));
    return folder;
}

// Starts the program from folder and makes a new note with the hot key, which gets the focus;
// pDB is connected to the program's database. False when the windows did not come.
bool startWithANewNote(Program &program, const QString &folder)
{
    if (!program.startAndWait() || !E2E::waitForWindows(QStringLiteral("^Old$"), 1))
        return false;
    const QStringList stored = E2E::windowsNamed(QStringLiteral("^Old$"));
    E2E::key(QStringLiteral("ctrl+alt+n"));
    TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
    return QTest::qWaitFor(
        [&] {
            return pDB->Int(QStringLiteral("select count(*) from objects")) == 2 &&
                   visibleWindowsOf(QString::number(program.pid())) == 2 &&
                   newNoteHasTheFocus(program.pid(), stored);
        },
        10000);
}

} // namespace

// The real program with stored notes: windows where they were left, a new note by the hot key,
// typed text stored when the program quits.
class TestNotesOnDesktop : public QObject
{
    Q_OBJECT
private slots:
    void notesOnTheDesktop()
    {
        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), false, true);
        E2E::addNote(folder, QStringLiteral("Alpha"), QRect(100, 100, 220, 160));
        // Texts that pasted into SQL or RTF would break them.
        E2E::addNote(folder, QStringLiteral("Bob's list"), QRect(500, 120, 220, 160));
        E2E::addNote(folder, QStringLiteral("Gamma \\ {Заметка}"), QRect(300, 420, 220, 160));
        Program program(folder);
        QVERIFY(program.startAndWait());

        const QList<QPair<QString, QPoint>> expected = {{"Alpha", {100, 100}},
                                                        {"Bob's list", {500, 120}},
                                                        {"Gamma \\\\ \\{Заметка\\}", {300, 420}}};
        for (const auto &note : expected) {
            const QString pattern = QLatin1Char('^') + note.first + QLatin1Char('$');
            QVERIFY2(E2E::waitForWindows(pattern, 1), qPrintable(note.first));
            const QList<int> geometry = E2E::windowGeometry(E2E::windowsNamed(pattern).value(0));
            QCOMPARE(QPoint(geometry.at(0), geometry.at(1)), note.second);
            QCOMPARE(QSize(geometry.at(2), geometry.at(3)), QSize(220, 160));
        }

        const QStringList stored =
            E2E::windowsNamed(QStringLiteral("^(Alpha|Bob's list|Gamma .*)$"));
        E2E::key(QStringLiteral("ctrl+alt+n"));
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QTRY_COMPARE_WITH_TIMEOUT(pDB->Int(QStringLiteral("select count(*) from objects")), 4,
                                  10000);
        const QString pid = QString::number(program.pid());
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindowsOf(pid), 4, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(newNoteHasTheFocus(program.pid(), stored), 10000);
        QVERIFY(E2E::xdotool({"type", "--delay", "20", "Typed by a person"}));
        // The note has all of the text once its save a moment after the typing has stored it.
        const QString typed =
            QStringLiteral("select tData from objects order by nid_object desc limit 1");
        QTRY_COMPARE_WITH_TIMEOUT(pDB->Str(typed), QStringLiteral("Typed by a person\r\n"), 10000);

        QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
        E2E::screenshot(QStringLiteral(ARTIFACTS_DIR "/notes-on-desktop.png"));

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(pDB->Str(typed), QStringLiteral("Typed by a person\r\n"));
        QCOMPARE(pDB->Str(QStringLiteral("select tData from objects where nid_object=1")),
                 QStringLiteral("Alpha\r\n"));
    }

    // A note that keeps the focus saves what is typed shortly after the typing stops, so a
    // program that dies loses nothing.
    void typedTextSurvivesAKill()
    {
        QTemporaryDir dir;
        const QString folder = oneNoteFolder(dir);
        Program program(folder);
        QVERIFY(startWithANewNote(program, folder));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", "Kept"}));
        const QString typed =
            QStringLiteral("select tData from objects order by nid_object desc limit 1");
        QTRY_COMPARE_WITH_TIMEOUT(pDB->Str(typed), QStringLiteral("Kept\r\n"), 10000);
        program.process().kill();
        QVERIFY(program.waitForExit());
        QCOMPARE(pDB->Str(typed), QStringLiteral("Kept\r\n"));
    }

    // Another program holds the database: what is typed cannot be saved. The program says so
    // once, and a termination, which cannot ask, leaves the text in the plain file beside the
    // database.
    void unsavedTextSurvivesATermination()
    {
        QTemporaryDir dir;
        const QString folder = oneNoteFolder(dir);
        Program program(folder);
        QVERIFY(startWithANewNote(program, folder));
        QVERIFY(pDB->CMD(QStringLiteral("begin exclusive")));
        // Each failed save is logged, and where the text went at last.
        program.expectLockedSaves();
        QVERIFY(E2E::xdotool({"type", "--delay", "20", "Not lost"}));
        // The save a moment after the typing fails: one message says so.
        QTRY_VERIFY_WITH_TIMEOUT(E2E::isShown(QStringLiteral("^Tackly!$")), 15000);
        QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
        E2E::screenshot(QStringLiteral(ARTIFACTS_DIR "/notes-not-saved.png"));

        program.process().terminate();
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(pDB->CMD(QStringLiteral("rollback")));
        QFile rescue(folder + QStringLiteral("tackly-unsaved.txt"));
        QVERIFY(rescue.open(QIODevice::ReadOnly));
        const QString kept = QString::fromUtf8(rescue.readAll());
        QVERIFY2(kept.contains(QStringLiteral("\nNot lost\n")), qPrintable(kept));
        QVERIFY(!kept.contains(QStringLiteral("Old")));
    }

    // The person goes on typing into another note while the save of the note just left fails:
    // the message about it appears without taking the keyboard, so no character is lost.
    void typingGoesOnWhileASaveFails()
    {
        QTemporaryDir dir;
        const QString folder = oneNoteFolder(dir);
        Program program(folder);
        QVERIFY(startWithANewNote(program, folder));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", "Left behind"}));
        QVERIFY(pDB->CMD(QStringLiteral("begin exclusive")));
        program.expectErrorLine(QStringLiteral(
            "^warning: tackly\\.notes: note \\d+ was not saved: database is locked$"));

        // Into the other note; leaving the new one saves it, which fails.
        const QString old = E2E::windowsNamed(QStringLiteral("^Old$")).value(0);
        E2E::clickAt(QPoint(200, 200));
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), old, 10000);
        E2E::key(QStringLiteral("ctrl+End"));
        QVERIFY(E2E::xdotool({"type", "--delay", "20", " foxtrot"}));
        QTRY_VERIFY_WITH_TIMEOUT(E2E::isShown(QStringLiteral("^Tackly!$")), 15000);
        QVERIFY(E2E::xdotool({"type", "--delay", "20", " golf hotel"}));
        QCOMPARE(E2E::activeWindow(), old);
        QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
        E2E::screenshot(QStringLiteral(ARTIFACTS_DIR "/notice-while-typing.png"));

        // Once the file can be written, quitting saves both notes whole.
        QVERIFY(pDB->CMD(QStringLiteral("rollback")));
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(pDB->Str(QStringLiteral("select tData from objects where nid_object=1")),
                 QStringLiteral("Old foxtrot golf hotel\r\n"));
        QCOMPARE(
            pDB->Str(QStringLiteral("select tData from objects order by nid_object desc limit 1")),
            QStringLiteral("Left behind\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestNotesOnDesktop)
#include "tst_e2e_notes.moc"
