#include "DamagedDb.h"
#include "Desktop.h"
#include "E2E.h"
#include "IniFile.h"
#include "OtherFiles.h"
#include "OtherUser.h"
#include "SingleInstance.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using E2E::Program;

class TestStartup : public QObject
{
    Q_OBJECT

    // The desktop's bus, through which a screen reader reads the program's boxes.
    std::unique_ptr<Desktop::Bus> m_bus;
    QDBusConnection m_connection{QString()};
    std::unique_ptr<Desktop::AccessibilityBus> m_accessibility;

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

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

    // The program's message box on the screen (Qt's hidden leader window bears the same name).
    static QString messageBox()
    {
        QString id;
        E2E::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QStringLiteral("^Tackly!$")},
                     &id);
        return id.trimmed();
    }

    // The repair logs what it found and did; the pictures of the test's rows are no pictures at
    // all.
    static void expectSalvageLines(Program &program)
    {
        for (const char *line :
             {"^warning: tackly\\.shell: the database is damaged \\(.* failed its check: .*\\); "
              "salvaging what can be read\\.$",
              "^warning: tackly\\.store: objects: (the rows of keys \\d+ to \\d+ are searched page "
              "by page|rows that could not be read: at most \\d+)\\.$",
              "^warning: tackly\\.shell: the database was damaged: ",
              "^libpng error: Not a PNG file$",
              "^warning: tackly\\.notes: the picture .* cannot be shown: not a picture of type"})
            program.expectErrorLine(QLatin1String(line));
    }

    // A folder whose database holds 50 notes, the first 3 on the desktop, one leaf of them
    // damaged; the keys on that leaf.
    static QList<qint64> makeDamagedFolder(QTemporaryDir &dir, QString *folder)
    {
        *folder = TestDb::makeProgramFolder(dir.path(), DamagedDb::notesWithPicturesSql(50, 3),
                                            false, true);
        return damageALeaf(*folder);
    }

    // Damages the leaf of the notes table in the middle (archived notes); the keys on it.
    static QList<qint64> damageALeaf(const QString &folder)
    {
        const QString database = folder + QStringLiteral("tackly.mdb");
        const QList<DamagedDb::Leaf> leaves =
            DamagedDb::leaves(database, QStringLiteral("objects"));
        const DamagedDb::Leaf damaged = leaves.at(leaves.size() / 2);
        DamagedDb::damagePage(database, damaged.page);
        return damaged.keys;
    }

    // What the repair left: the notes of the other pages with their pictures, the damaged file
    // beside.
    static void checkRepaired(const QString &folder, const QList<qint64> &lostKeys)
    {
        const QStringList kept =
            QDir(folder).entryList({QStringLiteral("tackly.mdb.damaged-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^tackly\\.mdb\\.damaged-\\d{8}-\\d{6}$"))
                    .match(kept.at(0))
                    .hasMatch());
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        const auto closeDb = qScopeGuard([] {
            delete pDB;
            pDB = nullptr;
        });
        QCOMPARE(pDB->Str(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")),
                 50 - int(lostKeys.size()));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where nid_object "
                                         "in (select nid_object from pictures)")),
                 50 - int(lostKeys.size()));
        for (qint64 key : lostKeys)
            QCOMPARE(
                pDB->Int(QStringLiteral("select count(*) from objects where nid_object=?"), {key}),
                0);
    }

    // The repair run that an ending copy started: one report over the notes it got back, one
    // running copy. The report is answered, the run ended and the file it left checked.
    static void finishRepairRun(const QString &folder, const QList<qint64> &lostKeys)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!messageBox().isEmpty(), 30000);
        for (const char *note : {"^Note 1 Note", "^Note 2 Note", "^Note 3 Note"})
            QVERIFY2(E2E::waitForWindows(QLatin1String(note), 1), note);
        const QStringList running = E2E::windowsNamed(QStringLiteral("^Pinlet$"));
        QCOMPARE(running.size(), 1);
        QString pid;
        QVERIFY(E2E::xdotool({QStringLiteral("getwindowpid"), running.at(0)}, &pid));
        QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
        E2E::screenshot(QStringLiteral(ARTIFACTS_DIR "/") +
                        QLatin1String(QTest::currentTestFunction()) + QStringLiteral(".png"));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), messageBox(), 10000);
        E2E::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(messageBox().isEmpty(), 10000);
        ::kill(pid_t(pid.trimmed().toLongLong()), SIGTERM);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Pinlet$"), 0, 15000));
        checkRepaired(folder, lostKeys);
    }

    // Whether the process has taken SIGTERM over (its handler is in place).
    static bool catchesTermination(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        return false;
    }

    // The X window that has the focus.
    static QString activeWindow()
    {
        QString id;
        E2E::xdotool({QStringLiteral("getactivewindow")}, &id);
        return id.trimmed();
    }

    // The program runs as if started from another session (su, ssh, cron, another login): with
    // a runtime folder of its own.
    static void otherSession(Program &program, QTemporaryDir &dir, const QString &name)
    {
        const QString runtime = dir.filePath(name);
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
        QProcessEnvironment env = program.process().processEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        program.process().setProcessEnvironment(env);
    }

    // The process named in the lock file of folder, 0 when there is none.
    static qint64 lockOwner(const QString &folder)
    {
        QFile lock(folder + QStringLiteral("tackly.lock"));
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        return lock.readLine().trimmed().toLongLong();
    }

    // A process that holds the lock file of folder without answering, as a copy that hangs
    // while it starts; as the other user when asked.
    static bool holdLock(QProcess &holder, const QString &folder, bool otherUser = false)
    {
        if (otherUser) {
            OtherUser::openFolder(folder);
            OtherUser::startAs(holder);
        }
        holder.start(QStringLiteral(SINGLEINSTANCE_PROBE), {QStringLiteral("lock"), folder});
        return holder.waitForReadyRead(10000) && holder.readLine().trimmed() == "ready";
    }

    // Makes a new note with the hot key and waits until it has the keyboard focus.
    static bool newNoteFocused(Program &program)
    {
        const QStringList before = E2E::windowsNamed(QStringLiteral("."));
        E2E::key(QStringLiteral("ctrl+alt+n"));
        return QTest::qWaitFor(
            [&] {
                const QString active = E2E::activeWindow();
                QString pid;
                E2E::xdotool({QStringLiteral("getwindowpid"), active}, &pid);
                return !before.contains(active) && pid.trimmed().toLongLong() == program.pid();
            },
            10000);
    }

    static bool type(const QString &text)
    {
        return E2E::xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<Desktop::Bus>();
        QVERIFY2(!m_bus->address.isEmpty(), "no D-Bus daemon");
        m_connection = m_bus->connection();
        QVERIFY(m_connection.isConnected());
        m_accessibility = std::make_unique<Desktop::AccessibilityBus>(m_connection, m_bus->address);
    }
    void cleanupTestCase()
    {
        m_accessibility.reset();
        m_connection = QDBusConnection(QString());
        m_bus.reset();
    }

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
        QCOMPARE(
            SingleInstance::sendToRunning(QStringLiteral("Tackly"), folder, QStringLiteral("baz"))
                .reply,
            SingleInstance::Reply::Received);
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

    // Copies started from different sessions (su, ssh, cron, another login: each with a runtime
    // folder of its own) find each other on one file, also while the lock file cannot be made:
    // one copy runs, and what it was given to write stays its own.
    void copiesFromOtherSessions()
    {
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        const QString lockPath = folder + QStringLiteral("tackly.lock");
        QVERIFY(QDir().mkpath(lockPath + QStringLiteral("/keep")));
        Program first(folder);
        otherSession(first, dir, QStringLiteral("run-first"));
        first.expectErrorLine(
            QStringLiteral("^warning: tackly\\.shell: cannot create .*tackly\\.lock; "
                           "later starts are kept out by the socket alone\\.$"));
        QVERIFY(first.startAndWait());
        QVERIFY(newNoteFocused(first));
        QVERIFY(type(QStringLiteral("Only mine")));

        Program second(folder);
        otherSession(second, dir, QStringLiteral("run-second"));
        second.start({QStringLiteral("second")});
        QVERIFY(second.waitForExit());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^second$"), 1));

        // The lock file can be made again: the first copy takes it, and a later start from yet
        // another session still reaches it.
        QVERIFY(QDir(lockPath).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(lockOwner(folder), first.pid(), 10000);
        Program third(folder);
        otherSession(third, dir, QStringLiteral("run-third"));
        third.start({QStringLiteral("third")});
        QVERIFY(third.waitForExit());
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(first.process().state(), QProcess::Running);

        E2E::key(QStringLiteral("ctrl+alt+z"));
        QVERIFY(first.waitForExit());
        QCOMPARE(first.exitCode(), 0);
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where tData=?"),
                          {QStringLiteral("Only mine\r\n")}),
                 1);
    }

    // An argument longer than any message the running copy took before is handed over all the
    // same, at once.
    void longArgumentIsHandedOver()
    {
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        Program first(folder);
        QVERIFY(first.startAndWait());
        const QString argument(100000, QLatin1Char('x'));
        Program later(folder);
        later.start({argument});
        QVERIFY(later.waitForExit());
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^x+$"), 1));
        QString caption;
        QVERIFY(E2E::xdotool(
            {QStringLiteral("getwindowname"), E2E::windowsNamed(QStringLiteral("^x+$")).value(0)},
            &caption));
        QCOMPARE(caption.trimmed(), argument);
    }

    // A copy that runs by the socket alone and then finds the lock file taken by a copy that
    // cannot reach it (another user's, or one that never asks the socket) stops writing at
    // once: what it had not saved goes to the plain file beside the database, it says so and
    // ends.
    void aloneCopyGivesWay_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another user's copy") << true;
        QTest::newRow("a copy that does not answer") << false;
    }
    void aloneCopyGivesWay()
    {
        QFETCH(bool, otherUser);
        if (otherUser && !OtherUser::available())
            QSKIP("only the superuser can start a process as another user");
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        const QString lockPath = folder + QStringLiteral("tackly.lock");
        QVERIFY(QDir().mkpath(lockPath + QStringLiteral("/keep")));
        Program program(folder);
        program.expectErrorLine(QStringLiteral("^warning: tackly\\.shell: cannot create .*tackly\\."
                                               "lock; later starts are kept out by the socket "
                                               "alone\\.$"));
        program.expectLockedSaves();
        QVERIFY(program.startAndWait());
        QVERIFY(newNoteFocused(program));
        // Another program holds the database: what is typed stays unsaved.
        TestDb::connectGlobalDb(folder + QStringLiteral("tackly.mdb"));
        QVERIFY(pDB->CMD(QStringLiteral("begin exclusive")));
        QVERIFY(type(QStringLiteral("Given way")));
        QTRY_VERIFY_WITH_TIMEOUT(program.errorOutput().contains(QStringLiteral("was not saved")),
                                 15000);

        // The holder's lock file takes the place of what kept the lock file from being made, in
        // one step.
        const QString staging = dir.filePath(QStringLiteral("holder"));
        QVERIFY(QDir().mkpath(staging));
        QProcess holder;
        QVERIFY(holdLock(holder, staging, otherUser));
        program.expectErrorLine(
            QStringLiteral(
                "^warning: tackly\\.shell: .*\\(process %1%2\\) has taken .*tackly\\.mdb.*"
                "tackly-unsaved\\.txt")
                .arg(holder.processId())
                .arg(otherUser ? QStringLiteral(" of the user ") + OtherUser::name() : QString()));
        QVERIFY(::renameat2(AT_FDCWD,
                            QFile::encodeName(staging + QStringLiteral("/tackly.lock")).constData(),
                            AT_FDCWD, QFile::encodeName(lockPath).constData(),
                            RENAME_EXCHANGE) == 0);

        // The notes are gone at once; the message stays until it is read.
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Given way$"), 0, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(!messageBox().isEmpty(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), messageBox(), 10000);
        E2E::key(QStringLiteral("Return"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
        holder.kill();
        holder.waitForFinished(10000);

        QVERIFY(pDB->CMD(QStringLiteral("rollback")));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where tData like ?"),
                          {QStringLiteral("%Given way%")}),
                 0);
        QFile rescue(folder + QStringLiteral("tackly-unsaved.txt"));
        QVERIFY(rescue.open(QIODevice::ReadOnly));
        const QString kept = QString::fromUtf8(rescue.readAll());
        QVERIFY2(kept.contains(QStringLiteral("\nGiven way\n")), qPrintable(kept));
    }

    // Whatever lies where the lock file belongs, the real program either runs (and later starts
    // reach it) or says in a message why it cannot; it never ends without a word.
    void whateverLiesAtTheLock_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("runs");
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("empty file") << "empty" << true;
        QTest::newRow("garbled file") << "garbled" << true;
        QTest::newRow("lock written on another computer") << "elsewhere" << true;
        QTest::newRow("lock of a copy that does not answer") << "held" << false;
        QTest::newRow("lock of another user's copy") << "other user" << false;
    }
    void whateverLiesAtTheLock()
    {
        QFETCH(QString, found);
        QFETCH(bool, runs);
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        const QString lockPath = folder + QStringLiteral("tackly.lock");
        QProcess holder;
        if (found == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lockPath + QStringLiteral("/keep")));
        } else if (found == QLatin1String("held")) {
            QVERIFY(holdLock(holder, folder));
        } else if (found == QLatin1String("other user")) {
            if (!OtherUser::available())
                QSKIP("only the superuser can start a process as another user");
            QVERIFY(holdLock(holder, folder, true));
        } else {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            if (found == QLatin1String("garbled"))
                lock.write("\x89PNG\r\n\x1a\n");
            else if (found == QLatin1String("elsewhere"))
                lock.write("4242\nTackly\nelsewhere.example.org\n0123456789abcdef\nfedcba98\n");
        }

        Program program(folder);
        if (!runs) {
            // A copy of another user is named as such at once, not waited for as one that does
            // not answer.
            program.expectErrorLine(
                found == QLatin1String("held")
                    ? QStringLiteral("^warning: tackly\\.shell: Another Tackly runs on .*, but it "
                                     "does not answer\\. .*\\(process %1\\).*$")
                          .arg(holder.processId())
                    : QStringLiteral("^warning: tackly\\.shell: The Tackly of the user %1 runs on "
                                     ".* \\(process %2\\).*$")
                          .arg(OtherUser::name())
                          .arg(holder.processId()));
            program.start();
            QTRY_VERIFY_WITH_TIMEOUT(!messageBox().isEmpty(), 30000);
            const QString box = messageBox();
            QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), box, 10000);
            E2E::key(QStringLiteral("Return"));
            QVERIFY(program.waitForExit());
            QCOMPARE(program.exitCode(), 1);
            QVERIFY(E2E::windowsNamed(QStringLiteral("^Pinlet$")).isEmpty());
            holder.kill();
            holder.waitForFinished(10000);
            return;
        }
        if (found == QLatin1String("folder"))
            program.expectErrorLine(QStringLiteral(
                "^warning: tackly\\.shell: cannot create .*tackly\\.lock; later starts are kept "
                "out by the socket alone\\.$"));
        QVERIFY(program.startAndWait());
        QCOMPARE(E2E::windowsNamed(QStringLiteral("^Pinlet$")).size(), 1);
        QCOMPARE(QFileInfo(lockPath).isDir(), found == QLatin1String("folder"));

        // A later start reaches it and ends.
        Program later(folder);
        later.start({QStringLiteral("later")});
        QVERIFY(later.waitForExit());
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^later$"), 1));
        program.process().terminate();
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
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

    // A termination at any moment of a start ends it in order, with exit status 0: also one
    // that comes while the program is still making its application object.
    void terminationWhileStarting_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void terminationWhileStarting()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        const QString held = dir.filePath(QStringLiteral("held"));
        const QString goOn = dir.filePath(QStringLiteral("go-on"));
        Program program(folder);
        QProcessEnvironment env = program.process().processEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STARTPAUSE_PATH));
        env.insert(QStringLiteral("TACKLY_TEST_HELD"), held);
        env.insert(QStringLiteral("TACKLY_TEST_GO_ON"), goOn);
        program.process().setProcessEnvironment(env);
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(held), 15000);
        ::kill(pid_t(program.pid()), signalNumber);
        QFile go(goOn);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(E2E::windowsNamed(QStringLiteral("^Pinlet$")).isEmpty());
    }

    // A termination during a repair: the repair completes and the program ends (exit status
    // 0); the report of what came back is shown at the next start.
    void terminationDuringARepair()
    {
        QTemporaryDir dir;
        QString folder;
        const QList<qint64> lostKeys = makeDamagedFolder(dir, &folder);
        Program repairing(folder);
        expectSalvageLines(repairing);
        repairing.start({QStringLiteral("repair")});
        // The repair waits two seconds for the copy that asked for it before it begins.
        QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(repairing.pid()), 15000);
        ::kill(pid_t(repairing.pid()), SIGTERM);
        QVERIFY(repairing.waitForExit(30000));
        QCOMPARE(repairing.exitStatus(), QProcess::NormalExit);
        QCOMPARE(repairing.exitCode(), 0);
        QVERIFY(E2E::windowsNamed(QStringLiteral("^Note \\d+ Note")).isEmpty());
        checkRepaired(folder, lostKeys);

        Program next(folder);
        expectSalvageLines(next);
        next.start();
        QTRY_VERIFY_WITH_TIMEOUT(!messageBox().isEmpty(), 30000);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Note 1 Note"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), messageBox(), 10000);
        E2E::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(messageBox().isEmpty(), 10000);
        next.process().terminate();
        QVERIFY(next.waitForExit());
        QCOMPARE(next.exitCode(), 0);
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

    // A repair asked for while a copy still ends (it holds the lock and no longer answers)
    // waits for it to end.
    void repairWaitsForACopyThatEnds()
    {
        QTemporaryDir dir;
        const QString folder = makeFolderWithFreeSpace(dir);
        const QString database = folder + QStringLiteral("tackly.mdb");
        const qint64 before = QFileInfo(database).size();
        QProcess holder;
        QVERIFY(holdLock(holder, folder));
        Program repairing(folder);
        repairing.start({QStringLiteral("repair")});
        // Past its pause, the repair says that it waits for the copy.
        QTRY_VERIFY_WITH_TIMEOUT(repairing.errorOutput().contains(QStringLiteral("waiting")),
                                 15000);
        QCOMPARE(QFileInfo(database).size(), before);
        QVERIFY(repairing.process().state() == QProcess::Running);
        holder.kill();
        holder.waitForFinished(10000);
        // It repairs and becomes the running instance.
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Pinlet$"), 1, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(database).size() < before, 15000);
        repairing.process().terminate();
        QVERIFY(repairing.waitForExit());
    }

    // "repair" beside a running copy: that copy saves, ends and starts the repair run, which
    // repairs once and says so once.
    void repairBesideARunningCopy()
    {
        QTemporaryDir dir;
        const QString folder = TestDb::makeProgramFolder(
            dir.path(), DamagedDb::notesWithPicturesSql(50, 3), false, true);
        Program running(folder);
        // The repair run it starts writes to the same standard error.
        expectSalvageLines(running);
        QVERIFY(running.startAndWait());
        for (const char *note : {"^Note 1 Note", "^Note 2 Note", "^Note 3 Note"})
            QVERIFY2(E2E::waitForWindows(QLatin1String(note), 1), note);
        // Damage where the running copy does not read again: archived notes.
        const QList<qint64> lostKeys = damageALeaf(folder);

        Program asking(folder);
        asking.start({QStringLiteral("repair")});
        QVERIFY(asking.waitForExit());
        QCOMPARE(asking.exitCode(), 0);
        QVERIFY(running.waitForExit());
        QCOMPARE(running.exitCode(), 0);

        finishRepairRun(folder, lostKeys);
    }

    // A damaged file: the repair run salvages what can be read, keeps the damaged file, and the
    // program starts with the notes it got back and says so in one message.
    void repairSalvagesADamagedFile()
    {
        QTemporaryDir dir;
        QString folder;
        const QList<qint64> lostKeys = makeDamagedFolder(dir, &folder);

        Program program(folder);
        expectSalvageLines(program);
        program.start({QStringLiteral("repair")});
        QTRY_VERIFY_WITH_TIMEOUT(!messageBox().isEmpty(), 30000);
        for (const char *note : {"^Note 1 Note", "^Note 2 Note", "^Note 3 Note"})
            QVERIFY2(E2E::waitForWindows(QLatin1String(note), 1), note);
        QVERIFY(E2E::windowsNamed(QStringLiteral("^Pinlet$")).size() == 1);
        const QString log = program.errorOutput();
        QVERIFY2(log.contains(QStringLiteral("%1 notes").arg(50 - lostKeys.size())),
                 qPrintable(log));
        // The message goes with its button; the program goes on.
        const QString box = messageBox();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), box, 10000);
        E2E::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(messageBox().isEmpty(), 10000);
        QCOMPARE(program.process().state(), QProcess::Running);
        program.process().terminate();
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);
        checkRepaired(folder, lostKeys);
    }

    // A plain start on a damaged file shows the damaged-database notice and starts the program
    // again for its repair run, which brings back the notes that can be read.
    void startOnADamagedFileLeadsToTheRepair()
    {
        QTemporaryDir dir;
        QString folder;
        const QList<qint64> lostKeys = makeDamagedFolder(dir, &folder);

        Program program(folder);
        // The repair run started for it writes to the same standard error.
        expectSalvageLines(program);
        program.start();
        // The notice, without a caption of its own, is the one window of the program: no note
        // was loaded.
        QTRY_COMPARE_WITH_TIMEOUT(E2E::visibleWindows(program.pid()), 1, 15000);
        QString notice;
        QVERIFY(E2E::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"), QString::number(program.pid()),
                              QStringLiteral("--class"), QStringLiteral(".")},
                             &notice));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), notice.trimmed(), 10000);
        QVERIFY(E2E::windowsNamed(QStringLiteral("^Note \\d+ Note")).isEmpty());
        E2E::key(QStringLiteral("Return"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 0);

        finishRepairRun(folder, lostKeys);
    }

    // A file that is no notes file of Tackly, of any kind: a plain start and a start with
    // "repair" each say on the screen that it is none and what to do, and end; the repair
    // changes nothing in the file or its folder, and no start leads to a repair.
    void noNotesFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("arguments");
        for (const QString &kind : OtherFiles::kinds()) {
            QTest::addRow("%s, plain start", qPrintable(kind)) << kind << QStringList{};
            QTest::addRow("%s, repair", qPrintable(kind)) << kind << QStringList{"repair"};
        }
    }
    void noNotesFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        const QString database = folder + QStringLiteral("tackly.mdb");
        OtherFiles::write(database, kind);
        const QByteArray bytes = fileBytes(database);
        const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        Program program(folder);
        // That the file is none, or that the repair left it alone.
        program.expectErrorLine(QStringLiteral("^warning: tackly\\.shell: (the database was not "
                                               "repaired: )?.* is no notes file of Tackly\\.$"));
        Desktop::useBus(program.process(), m_bus->address);
        program.start(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(!messageBox().isEmpty(), 30000);
        const std::optional<Desktop::Accessible> app =
            Desktop::waitForApplicationRoot(m_connection, QStringLiteral("Tackly!"));
        QVERIFY(app);
        QString text;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Desktop::Accessible &a : app->tree()) {
                    if (a.name().contains(QDir::toNativeSeparators(database)))
                        text = a.name();
                }
                return !text.isEmpty();
            }(),
            10000);
        const IniFile english(folder + QStringLiteral("lang/English.lng"));
        const auto term = [&english](const char *key) {
            return english.ReadString(QStringLiteral("TERMS"), QLatin1String(key), QString());
        };
        for (const char *key : {"14014", "14027"})
            QVERIFY2(text.contains(term(key)), qPrintable(text));
        const QString opening = term(arguments.isEmpty() ? "14004" : "15402").section(u'%', 0, 0);
        QVERIFY2(text.startsWith(opening), qPrintable(text));

        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), messageBox(), 10000);
        E2E::key(QStringLiteral("Return"));
        QVERIFY(program.waitForExit());
        QCOMPARE(program.exitCode(), 1);
        // The one program that ran: no repair run was started.
        QVERIFY(E2E::windowsNamed(QStringLiteral("^Pinlet$")).isEmpty());
        QVERIFY(messageBox().isEmpty());
        QCOMPARE(fileBytes(database), bytes);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), files);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_e2e_startup.moc"
