/*
 * Checks the message shown when the notes database fails. Each data row names one cause. prepare
 * builds a file for that cause in its own folder, and provoke connects the global pDB to it and
 * runs a read and then an insert, the way the program does, keeping the store error it catches.
 * The test then checks that Failure::message holds the fixed opening text, the path in native
 * form, and the reason and remedy texts taken from the language file. The engine's own message
 * must appear as the final paragraph only in rows that ask for it. initTestCase loads that
 * language file both for the test's own lookups and as the program-wide iniLang; cleanupTestCase
 * drops it and deletes pDB.
 */
#include "DamagedDb.h"
#include "Failure.h"
#include "FilePermissions.h"
#include "IniFile.h"
#include "Lang.h"
#include "OtherFiles.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

// What the person reads when the notes' file fails: which file, what happened and what to do,
// all in the interface language; the engine's own words only where ours have none.
class TestFailure : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The language file the test reads itself, to look up the texts it expects by key.
    std::unique_ptr<IniFile> m_russian;

    // A key missing from the file gives "", which the test rejects before it looks for the text.
    QString russian(const QString &key) const { return m_russian->ReadString("TERMS", key, ""); }

    // The database file of a case, and what goes wrong with it.
    QString prepare(const QString &failure)
    {
        // Each cause gets its own folder, so one case's file, journal folder or permissions never
        // reach another.
        const QString folder = m_dir.filePath(failure);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/tackly.mdb");
        if (failure == QLatin1String("empty file")) {
            // A zero-byte file.
            QFile(path).open(QIODevice::WriteOnly);
        } else if (failure == QLatin1String("no database")) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // 8192 bytes of 'x': a file that exists but holds no database.
            file.write(QByteArray(8192, 'x'));
        } else if (OtherFiles::kinds().contains(failure)) {
            OtherFiles::write(path, failure);
        } else if (failure == QLatin1String("damaged")) {
            // The middle leaf page of the objects table is damaged, so reading all of that table
            // reaches it.
            TestDb::makeDatabase(folder, DamagedDb::notesWithPicturesSql(20, 20));
            const QList<DamagedDb::Leaf> leaves =
                DamagedDb::leaves(path, QStringLiteral("objects"));
            DamagedDb::damagePage(path, leaves.at(leaves.size() / 2).page);
        } else if (failure != QLatin1String("missing file")) {
            TestDb::makeDatabase(folder, QString(), true);
        }
        // Where the engine keeps its journal while it writes stands a folder: "disk I/O error".
        if (failure == QLatin1String("disk error"))
            QDir().mkpath(path + QStringLiteral("-journal"));
        return path;
    }

    // Runs what fails, the way the program meets it, and returns the store's error.
    std::unique_ptr<EDatabaseError> provoke(const QString &failure, const QString &path)
    {
        // other keeps the second connection of "locked", and with it the exclusive lock, open
        // until provoke returns.
        std::unique_ptr<SQLite::Database> other;
        std::unique_ptr<ObeyFilePermissions> obey;
        const QString folder = QFileInfo(path).path();
        // Gives the folder back owner read, write and execute however provoke is left, so later
        // cases and the clean-up of the temporary folder are not blocked.
        const auto writableAgain = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        try {
            TestDb::connectGlobalDb(path);
            if (failure == QLatin1String("read-only")) {
                // query_only makes the connection refuse writes, so the insert fails.
                pDB->CMD(QStringLiteral("pragma query_only=1"));
            } else if (failure == QLatin1String("read-only folder")) {
                // The file itself may be written.
                pDB->QRY(QStringLiteral("select count(*) from objects"));
                obey = std::make_unique<ObeyFilePermissions>();
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            } else if (failure == QLatin1String("locked")) {
                other =
                    std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
                other->exec("begin exclusive");
                // A busy timeout of 0 makes the statements fail at once on the other connection's
                // lock instead of waiting.
                pDB->Connection->setBusyTimeout(0);
            } else if (failure == QLatin1String("refused")) {
                // The trigger aborts every insert with its own text, which is the only cause whose
                // engine words the data expects to see.
                pDB->CMD(QStringLiteral("create trigger refuse before insert on objects begin "
                                        "select raise(abort, 'refused by a trigger'); end"));
            } else if (failure == QLatin1String("full disk")) {
                // The file may grow no further than it is.
                pDB->Int(QStringLiteral("pragma max_page_count=1"));
            }
            // A failure raised by this read ends the case before the insert is reached.
            pDB->QRY(QStringLiteral("select max(length(tData)) from objects"));
            // 20000 characters take more room than a file limited to one page can give, which the
            // "full disk" case needs.
            if (!pDB->CMD(QStringLiteral("insert into objects (cnm_object, tData) values ('x', ?)"),
                          {QString(20000, u'x')}))
                pDB->raiseLastError();
        } catch (const EDatabaseError &e) {
            // The caught error is copied so that it outlives the catch block.
            return std::make_unique<EDatabaseError>(e);
        }
        // A null result means nothing failed, which the test reports as "nothing failed".
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_russian = std::make_unique<IniFile>(TestDb::sourceDir() +
                                              QStringLiteral("/data/lang/Russian.lng"));
        iniLang = std::make_unique<IniFile>(TestDb::sourceDir() +
                                            QStringLiteral("/data/lang/Russian.lng"));
    }
    void cleanupTestCase()
    {
        iniLang.reset();
        delete pDB;
        pDB = nullptr;
    }

    // One row for each cause: its reason and its remedy (language keys).
    void toldInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("remedy");
        QTest::addColumn<bool>("engineWords"); // shown as a detail line
        // clang-format off
        QTest::newRow("missing file") << "missing file" << "14012" << "14025" << false;
        QTest::newRow("read-only") << "read-only" << "13018" << "14021" << false;
        QTest::newRow("read-only folder") << "read-only folder" << "15400" << "15401" << false;
        QTest::newRow("locked") << "locked" << "13019" << "14022" << false;
        QTest::newRow("full disk") << "full disk" << "13020" << "14023" << false;
        QTest::newRow("disk error") << "disk error" << "14011" << "14024" << false;
        QTest::newRow("damaged") << "damaged" << "14013" << "14026" << false;
        QTest::newRow("empty file") << "empty file" << "14014" << "14027" << false;
        QTest::newRow("no database") << "no database" << "14014" << "14027" << false;
        QTest::newRow("refused") << "refused" << "14015" << "14028" << true;
        // clang-format on
        for (const QString &other : OtherFiles::kinds())
            QTest::addRow("no notes file: %s", qPrintable(other)) << other << "14014"
                                                                  << "14027" << false;
    }
    void toldInTheInterfaceLanguage()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        QFETCH(QString, remedy);
        QFETCH(bool, engineWords);
        const QString path = prepare(failure);
        const std::unique_ptr<EDatabaseError> error = provoke(failure, path);
        QVERIFY2(error, "nothing failed");
        const QString shown = Failure::message(path, *error);
        // Only the text before the first '%' of key 14001 is fixed; the rest is filled in for each
        // file.
        QVERIFY2(shown.startsWith(russian("14001").section(QLatin1Char('%'), 0, 0)),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(path)), qPrintable(shown));
        // Keeps a key missing from the file from passing, since "" is contained in any message.
        QVERIFY(!russian(reason).isEmpty() && !russian(remedy).isEmpty());
        QVERIFY2(shown.contains(russian(reason)), qPrintable(shown));
        QVERIFY2(shown.contains(russian(remedy)), qPrintable(shown));
        // The engine's message appears exactly when engineWords is set, and then as the last
        // paragraph, after a blank line.
        QCOMPARE(shown.contains(error->message()), engineWords);
        QCOMPARE(shown.endsWith(QStringLiteral("\n\n") + error->message()), engineWords);
    }
};

// The GUI-less main is enough here, since nothing queries a screen.
QTEST_GUILESS_MAIN(TestFailure)
#include "tst_failure.moc"
