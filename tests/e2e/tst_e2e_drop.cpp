#include "E2E.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using E2E::Program;

namespace {

void pointerTo(QPoint at)
{
    E2E::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

// Waits until the process writes line on its standard output, reading what came before it.
bool waitForLine(QProcess &process, const QByteArray &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
}

} // namespace

// A picture dragged from another program onto a note joins the note's strip; the note's
// archive button then takes it off the desktop.
class TestDropAndArchive : public QObject
{
    Q_OBJECT
private slots:
    void dropThenArchive()
    {
        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(dir.path(), QString(), false, true);
        E2E::addNote(folder, QStringLiteral("Target"), QRect(500, 300, 300, 260));
        const QString picture = dir.filePath(QStringLiteral("Holiday.PNG"));
        QImage image(160, 90, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(picture, "PNG"));

        Program program(folder);
        QVERIFY(program.startAndWait());
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Target$"), 1));
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));

        QProcess source;
        source.start(QStringLiteral(DRAGSOURCE_PATH), {picture});
        QVERIFY(source.waitForStarted());
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Tackly drag source$"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(E2E::isShown(QStringLiteral("^Tackly drag source$")), 10000);
        const QRect note = E2E::windowRect(QStringLiteral("^Target$"));
        pointerTo(E2E::windowRect(QStringLiteral("^Tackly drag source$")).center());
        E2E::xdotool({"mousedown", "1"});
        QVERIFY(waitForLine(source, "started", 10000));
        // A step at a time over the note, until it takes the drag.
        bool accepted = false;
        for (int step = 0; step < 40 && !accepted; ++step) {
            pointerTo(note.center() + QPoint(step, step));
            accepted = waitForLine(source, "accepted", 250);
        }
        E2E::xdotool({"mouseup", "1"});
        QVERIFY(accepted);
        QVERIFY(waitForLine(source, "dropped", 10000));

        // Stored at once, while the program runs.
        QTRY_COMPARE_WITH_TIMEOUT(pDB->Int(QStringLiteral("select count(*) from pictures")), 1,
                                  10000);
        QCOMPARE(pDB->Str(QStringLiteral("select fileName from pictures")), picture);
        QCOMPARE(pDB->Str(QStringLiteral("select pictureType from pictures")),
                 QStringLiteral(".png"));
        QCOMPARE(pDB->Int(QStringLiteral("select ty from objects")), 2);
        source.kill();
        source.waitForFinished(10000);

        // The archive button: second from the right of the caption bar, 18 x 20 pixels each,
        // one pixel apart.
        pointerTo(note.topLeft() + QPoint(note.width() - 28, 10));
        E2E::xdotool({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(pDB->Int(QStringLiteral("select arch from objects")), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!E2E::isShown(QStringLiteral("^Target$")), 10000);
        QCOMPARE(pDB->Int(QStringLiteral("select t from objects")), 300);
        QCOMPARE(pDB->Int(QStringLiteral("select l from objects")), 500);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from pictures")), 1);

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(pDB->Int(QStringLiteral("select arch from objects")), 1);
    }
};

QTEST_GUILESS_MAIN(TestDropAndArchive)
#include "tst_e2e_drop.moc"
