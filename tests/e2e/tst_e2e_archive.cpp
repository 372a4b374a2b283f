#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using E2E::Program;

namespace {

// A click at a point of a window's own area.
void clickAt(const QString &window, int x, int y)
{
    E2E::xdotool({"mousemove", "--window", window, "--sync", QString::number(x), QString::number(y),
                  "click", "1"});
}

// A program folder in dir holding the archived notes Alpha and Beta, after firstSql.
QString folderWithArchived(const QTemporaryDir &dir, const QString &firstSql)
{
    const QString folder = TestDb::makeProgramFolder(dir.path(), firstSql, true, true);
    E2E::addNote(folder, QStringLiteral("Alpha"), QRect(100, 100, 220, 160), true);
    E2E::addNote(folder, QStringLiteral("Beta"), QRect(500, 120, 220, 160), true);
    return folder;
}

// Opens the archive with its hot key: its window once it is active, else empty.
QString openArchive()
{
    E2E::key(QStringLiteral("ctrl+alt+a"));
    if (!E2E::waitForWindows(QStringLiteral("^Note archive$"), 1))
        return QString();
    const QString archive = E2E::windowsNamed(QStringLiteral("^Note archive$")).value(0);
    QDeadlineTimer active(10000);
    while (E2E::activeWindow() != archive && !active.hasExpired())
        QTest::qWait(50);
    return E2E::activeWindow() == archive ? archive : QString();
}

} // namespace

// The archive on a real desktop: the hot key opens it with the list read and the search box
// focused, a typed search narrows the list, a restored note is back on the desktop.
class TestArchiveOnDesktop : public QObject
{
    Q_OBJECT
private slots:
    void searchAndRestore()
    {
        QTemporaryDir dir;
        const QString folder =
            folderWithArchived(dir, QStringLiteral("update objects set arch=1;"));
        Program program(folder);
        QVERIFY(program.startAndWait());
        const QString archive = openArchive();
        QVERIFY(!archive.isEmpty());

        // The search box has the focus as soon as the window is active.
        E2E::xdotool({"type", "--delay", "30", "Bet"});
        E2E::key(QStringLiteral("Return"));
        const int width = E2E::windowGeometry(archive).at(2);
        // The first row of the list, then the restore button at the right of the top bar.
        clickAt(archive, 200, 54);
        clickAt(archive, width - 59, 12);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Beta$"), 1));
        const QList<int> note = E2E::windowGeometry(E2E::windowsNamed(QStringLiteral("^Beta$"))[0]);
        QCOMPARE(QPoint(note.at(0), note.at(1)), QPoint(500, 120));

        QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
        E2E::screenshot(QStringLiteral(ARTIFACTS_DIR "/archive-restore.png"));
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());

        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QCOMPARE(pDB->Int(QStringLiteral("select arch from objects where tData like 'Beta%'")), 0);
        QCOMPARE(pDB->Int(QStringLiteral("select arch from objects where tData like 'Alpha%'")), 1);
    }

    // From the keyboard alone: right after the window opens, Tab goes from the search box along
    // the top bar to the restore button, and Space restores the note the preview shows.
    void keyboardOnly()
    {
        QTemporaryDir dir;
        const QString folder = folderWithArchived(dir, QStringLiteral("delete from objects;"));
        Program program(folder);
        QVERIFY(program.startAndWait());
        QVERIFY(!openArchive().isEmpty());
        // Search, clear, titles only, restore.
        for (int tab = 0; tab < 4; ++tab)
            E2E::key(QStringLiteral("Tab"));
        E2E::key(QStringLiteral("space"));
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Alpha$"), 1));
        QVERIFY(E2E::windowsNamed(QStringLiteral("^Beta$")).isEmpty());
        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());

        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QCOMPARE(pDB->Int(QStringLiteral("select arch from objects where tData like 'Alpha%'")), 0);
        QCOMPARE(pDB->Int(QStringLiteral("select arch from objects where tData like 'Beta%'")), 1);
    }
};

QTEST_GUILESS_MAIN(TestArchiveOnDesktop)
#include "tst_e2e_archive.moc"
