#include "DamagedDb.h"
#include "Desktop.h"
#include "E2E.h"
#include "IniFile.h"
#include "OtherFiles.h"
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
        const QString database = *folder + QStringLiteral("tackly.mdb");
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

    // The X window that has the focus.
    static QString activeWindow()
    {
        QString id;
        E2E::xdotool({QStringLiteral("getactivewindow")}, &id);
        return id.trimmed();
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
            // Holds the lock and never answers, as a copy that hangs while it starts.
            holder.start(QStringLiteral(SINGLEINSTANCE_PROBE), {QStringLiteral("lock"), folder});
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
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
            program.expectErrorLine(QStringLiteral("^warning: tackly\\.shell: Another Tackly runs "
                                                   "on .*, but it does not answer\\. .*"
                                                   "\\(process %1\\).*$")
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
        // Past its pause, the repair says that it waits for the running instance.
        QTRY_VERIFY_WITH_TIMEOUT(
            repairing.errorOutput().contains(QStringLiteral("the repair waits for it to end")),
            15000);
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

        // The repair run: its report over the notes it got back.
        QTRY_VERIFY_WITH_TIMEOUT(!messageBox().isEmpty(), 30000);
        for (const char *note : {"^Note 1 Note", "^Note 2 Note", "^Note 3 Note"})
            QVERIFY2(E2E::waitForWindows(QLatin1String(note), 1), note);
        const QStringList running = E2E::windowsNamed(QStringLiteral("^Pinlet$"));
        QCOMPARE(running.size(), 1);
        QString pid;
        QVERIFY(E2E::xdotool({QStringLiteral("getwindowpid"), running.at(0)}, &pid));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), messageBox(), 10000);
        E2E::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(messageBox().isEmpty(), 10000);
        ::kill(pid_t(pid.trimmed().toLongLong()), SIGTERM);
        QVERIFY(E2E::waitForWindows(QStringLiteral("^Pinlet$"), 0, 15000));
        checkRepaired(folder, lostKeys);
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
