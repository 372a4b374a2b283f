#include "E2E.h"
#include "SingleInstance.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using E2E::Program;

class TestStartup : public QObject
{
    Q_OBJECT

    QString makeFolder(QTemporaryDir &dir, const QString &extraSql = QString())
    {
        return TestDb::makeProgramFolder(dir.path(), extraSql, true, true);
    }

    // A database with much free space, which only a compaction gives back.
    QString makeFolderWithFreeSpace(QTemporaryDir &dir)
    {
        return makeFolder(dir,
                          QStringLiteral("insert into pictures (picture) values (zeroblob(400000));"
                                         "delete from pictures;"));
    }

private slots:
    void singleInstance()
    {
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        Program first(folder);
        QVERIFY(first.startAndWait());
        QCOMPARE(E2E::windowsNamed(QStringLiteral("^Pinlet$")).size(), 1);

        // A start without an argument ends at once and changes nothing.
        Program plain(folder);
        plain.start();
        QVERIFY(plain.waitForExit());
        QCOMPARE(plain.exitCode(), 0);
        QCOMPARE(E2E::windowsNamed(QStringLiteral("^Pinlet$")).size(), 1);

        // A start with an argument gives it to the running instance as its caption.
        Program named(folder);
        named.start({QStringLiteral("foo")});
        QVERIFY(named.waitForExit());
        QCOMPARE(named.exitCode(), 0);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^foo$"), 1));
        QCOMPARE(E2E::windowsNamed(QStringLiteral("^Pinlet$")).size(), 0);

        // Once renamed, later starts still end but change nothing.
        Program third(folder);
        third.start({QStringLiteral("bar")});
        QVERIFY(third.waitForExit());
        QCOMPARE(third.exitCode(), 0);
        // The running instance serves later starts one after the other: once it has answered
        // this one, it has handled the third start too.
        QVERIFY(
            SingleInstance::sendToRunning(QStringLiteral("Tackly"), folder, QStringLiteral("baz")));
        QCOMPARE(E2E::windowsNamed(QStringLiteral("^bar$")).size(), 0);
        QCOMPARE(E2E::windowsNamed(QStringLiteral("^baz$")).size(), 0);
        QCOMPARE(E2E::windowsNamed(QStringLiteral("^foo$")).size(), 1);

        // A killed instance leaves its lock and socket behind; the next start takes over.
        ::kill(pid_t(first.pid()), SIGKILL);
        QVERIFY(first.waitForExit());
        Program next(folder);
        QVERIFY(next.startAndWait());
        next.process().terminate();
        QVERIFY(next.waitForExit());
    }

    void terminationIsOrderly()
    {
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        Program program(folder);
        QVERIFY(program.startAndWait());
        program.process().terminate(); // SIGTERM
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // The lock is released: a new start becomes the running instance at once.
        Program again(folder);
        QVERIFY(again.startAndWait());
    }

    // Only the exact argument "repair" compacts the database.
    void repairArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("compacted");
        QTest::newRow("repair") << "repair" << true;
        QTest::newRow("Repair") << "Repair" << false;
        QTest::newRow("REPAIR") << "REPAIR" << false;
    }
    void repairArgument()
    {
        QFETCH(QString, argument);
        QFETCH(bool, compacted);
        QTemporaryDir dir;
        const QString folder = makeFolderWithFreeSpace(dir);
        const QString database = folder + QStringLiteral("tackly.mdb");
        const qint64 before = QFileInfo(database).size();
        Program program(folder);
        QVERIFY(program.startAndWait({argument}, 30000));
        program.process().terminate();
        QVERIFY(program.waitForExit());
        QCOMPARE(QFileInfo(database).size() < before, compacted);
        QVERIFY(!QFile::exists(folder + QStringLiteral("tackly_repaired.mdb")));
    }

    // A repair asked for while the old instance still runs waits for it to end.
    void repairWaitsForRunningInstance()
    {
        QTemporaryDir dir;
        const QString folder = makeFolderWithFreeSpace(dir);
        const QString database = folder + QStringLiteral("tackly.mdb");
        const qint64 before = QFileInfo(database).size();
        Program old(folder);
        QVERIFY(old.startAndWait());
        Program repairing(folder);
        repairing.start({QStringLiteral("repair")});
        QTest::qWait(3500); // past the 2 s pause: now it waits for the lock
        QCOMPARE(QFileInfo(database).size(), before);
        QVERIFY(repairing.process().state() == QProcess::Running);
        old.process().terminate();
        QVERIFY(old.waitForExit());
        // It repairs and becomes the running instance.
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Pinlet$"), 1, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(database).size() < before, 15000);
        repairing.process().terminate();
        QVERIFY(repairing.waitForExit());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_e2e_startup.moc"
