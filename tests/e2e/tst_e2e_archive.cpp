#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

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
        const QString folder = TestDb::makeProgramFolder(
            dir.path(), QStringLiteral("update objects set arch=1;"), true, true);
        E2E::addNote(folder, QStringLiteral("Alpha"), QRect(100, 100, 220, 160), true);
        E2E::addNote(folder, QStringLiteral("Beta"), QRect(500, 120, 220, 160), true);
        Program program(folder);
        QVERIFY(program.startAndWait());

        E2E::key(QStringLiteral("ctrl+alt+a"));
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Note archive$"), 1));
        const QString archive = E2E::windowsNamed(QStringLiteral("^Note archive$")).value(0);
        QTRY_COMPARE_WITH_TIMEOUT(E2E::activeWindow(), archive, 10000);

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
};

QTEST_GUILESS_MAIN(TestArchiveOnDesktop)
#include "tst_e2e_archive.moc"
