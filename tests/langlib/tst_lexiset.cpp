// lexiset is loaded with dlopen and called through dlsym, as the outside program that presets the
// language does; the database is checked through the store afterwards.

#include "TestDb.h"
#include "TpDB.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdint>
#include <dlfcn.h>
#include <memory>

namespace {

using SetLangParam = void (*)(intptr_t, const char *, const char *, intptr_t);

// Marker value put into cbLang before each call. No language code maps to it, so finding it
// afterwards proves that the call wrote nothing to cbLang.
const QString Before = QStringLiteral("(before)");

// A database with the delivered rows whose cbLang holds a name that no call writes.
QString makeLangDatabase(const QString &dir, const QString &fileName = QStringLiteral("tackly.mdb"))
{
    // The extra SQL overwrites cbLang with Before, so an unchanged row can be told from a written
    // one. fileName lets a test place case variants or other names side by side in one folder.
    return TestDb::makeDatabase(
        dir, QStringLiteral("update params set cValue='%1' where cName='cbLang';").arg(Before),
        true, fileName);
}

// Opens a fresh TpDB on path for each query, binds vals to the placeholders and collects column 0
// of every row as text. A query with no rows gives an empty list, so value(0).toInt() then reads
// 0.
QStringList queryColumn(const QString &path, const QString &sql, const TVals &vals = TVals())
{
    TpDB db;
    db.engine = QStringLiteral("msaccess");
    db.base = path;
    db.tryToConnect(true);
    QStringList values;
    const auto ds = db.QRY(sql, QString(), vals);
    // Walks the result with the First/Eof/Next cursor, so every row is collected in the order the
    // query returns.
    for (ds->First(); !ds->Eof(); ds->Next())
        values.append(ds->Fields(0).AsString());
    return values;
}

QStringList langValues(const QString &path)
{
    // Ordered by NID, so several cbLang rows come back in key order, as the expected lists of
    // cbLangRows_data are written.
    return queryColumn(path, QStringLiteral("select cValue from params where cName=? order by NID"),
                       {QStringLiteral("cbLang")});
}

QString langValue(const QString &path)
{
    const QStringList values = langValues(path);
    // Exactly one row gives its value. Zero or several rows give a count such as "<2 rows>", so a
    // comparison with a language name fails and shows how many rows there were.
    return values.size() == 1 ? values.first() : QStringLiteral("<%1 rows>").arg(values.size());
}

QStringList listing(const QString &dir)
{
    // Hidden and system entries are included, so any file the call leaves behind shows up. Sorting
    // by name makes two listings of the same folder compare equal.
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a file that is missing both before and after
    // a call compares equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Keeps the library handle and the resolved entry point for every test. initTestCase must succeed
// before any call() can be made.
class TestLexiset : public QObject
{
    Q_OBJECT

    void *m_library = nullptr;
    // Resolved once in initTestCase. Its type fixes the argument order: reserved, code, folder,
    // reserved.
    SetLangParam m_setLangParam = nullptr;

    // The folder goes through QFile::encodeName, so the library receives the same bytes the file
    // system uses; the Cyrillic folder test depends on this. folderBytes must outlive the call,
    // because only its constData pointer is passed.
    void call(const char *code, const QString &folder, intptr_t reserved1 = 0,
              intptr_t reserved2 = 0)
    {
        const QByteArray folderBytes = QFile::encodeName(folder);
        m_setLangParam(reserved1, code, folderBytes.constData(), reserved2);
    }

private slots:
    void initTestCase()
    {
        // RTLD_NOW resolves every symbol while loading, so a missing dependency fails here rather
        // than inside a test. RTLD_LOCAL keeps the library's symbols from being used to resolve
        // later loads.
        m_library = dlopen(LEXISET_PATH, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(m_library, dlerror());
        // dlsym returns a void pointer, which has to be cast to the function type before it can be
        // called.
        m_setLangParam = reinterpret_cast<SetLangParam>(dlsym(m_library, "setLangParam"));
        QVERIFY2(m_setLangParam, "setLangParam is not exported");
    }

    void cleanupTestCase()
    {
        // Guarded because initTestCase may have failed before dlopen returned a handle.
        if (m_library)
            dlclose(m_library);
    }

    void codes_data()
    {
        QTest::addColumn<QByteArray>("code"); // a null QByteArray stands for a null pointer
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("ru") << QByteArray("ru") << QStringLiteral("Русский");
        // Only exact lower-case codes are known, each mapping to the language's own name. Every
        // later row leaves Before in place, so the lookup is an exact, case-sensitive match with
        // no trimming or prefix matching.
        QTest::newRow("en") << QByteArray("en") << QStringLiteral("English");
        QTest::newRow("nl") << QByteArray("nl") << QStringLiteral("Nederlands");
        QTest::newRow("de") << QByteArray("de") << QStringLiteral("Deutsch");
        // Case variants count as unknown codes: "EN" leaves Before in place just as "xx" would.
        QTest::newRow("capitals") << QByteArray("EN") << Before;
        QTest::newRow("mixed case") << QByteArray("Ru") << Before;
        QTest::newRow("empty") << QByteArray("") << Before;
        // A null QByteArray becomes a null code pointer in codes(), so the library must cope with
        // no code at all.
        QTest::newRow("null") << QByteArray() << Before;
        QTest::newRow("trailing blank") << QByteArray("de ") << Before;
        QTest::newRow("prefix") << QByteArray("d") << Before;
        QTest::newRow("longer") << QByteArray("deu") << Before;
        QTest::newRow("display name") << QByteArray("Deutsch") << Before;
        // The quote and the SQL in the code must reach the database neither as a statement nor as
        // a value. The row count compared in codes() shows that no row was dropped or added.
        QTest::newRow("garbage bytes") << QByteArray("\xff\xfe'; drop table params; --") << Before;
        // clang-format on
    }
    void codes()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = makeLangDatabase(dir.path());
        // The row count is taken before the call and compared afterwards, so a call may only
        // change values; it never inserts or deletes params rows.
        const int rows =
            queryColumn(path, QStringLiteral("select count(*) from params")).value(0).toInt();

        // The reserved arguments carry garbage: they must not be read.
        call(code.isNull() ? nullptr : code.constData(), dir.path(), intptr_t(-1),
             intptr_t(0x5a5a5a5a));

        // An unknown code must leave the old value in place rather than write an empty one.
        QCOMPARE(langValue(path), expected);
        QCOMPARE(queryColumn(path, QStringLiteral("select count(*) from params")).value(0).toInt(),
                 rows);
    }

    // Each call writes again instead of keeping its first result: "ru" after "de" leaves Русский.
    void laterCallWins()
    {
        QTemporaryDir dir;
        const QString path = makeLangDatabase(dir.path());
        call("de", dir.path());
        call("ru", dir.path());
        QCOMPARE(langValue(path), QStringLiteral("Русский"));
    }

    // An unknown code after a known one writes nothing, also into another database: no name of
    // an earlier call is carried over.
    void unknownCodeAfterKnownOne()
    {
        // Two databases in separate folders, so the second folder's row can only change if a name
        // from the first call is reused.
        QTemporaryDir first;
        QTemporaryDir second;
        const QString firstPath = makeLangDatabase(first.path());
        const QString secondPath = makeLangDatabase(second.path());
        call("nl", first.path());
        call("xx", second.path());
        call("", second.path());
        QCOMPARE(langValue(firstPath), QStringLiteral("Nederlands"));
        QCOMPARE(langValue(secondPath), Before);
    }

    // With no cbLang row, the expected empty list shows that the call inserts none. With two rows,
    // both are rewritten, so every matching row is updated, not only the first.
    void cbLangRows_data()
    {
        QTest::addColumn<QString>("extraSql");
        QTest::addColumn<QStringList>("expected"); // cbLang values afterwards, in key order
        // clang-format off
        QTest::newRow("no cbLang row")
            << QStringLiteral("insert into params (cName, cValue) values ('rgArchive', '1');")
            << QStringList();
        QTest::newRow("two cbLang rows")
            << QStringLiteral("insert into params (cName, cValue) values ('cbLang', 'English');"
                              "insert into params (cName, cValue) values ('rgArchive', '1');"
                              "insert into params (cName, cValue) values ('cbLang', 'Deutsch');")
            << QStringList{QStringLiteral("Русский"), QStringLiteral("Русский")};
        // clang-format on
    }
    void cbLangRows()
    {
        QFETCH(QString, extraSql);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // Both data rows insert exactly one rgArchive row with value 1. The last check therefore
        // proves that the call touched only cbLang rows.
        const QString path = TestDb::makeDatabase(dir.path(), extraSql, false);
        const int rows =
            queryColumn(path, QStringLiteral("select count(*) from params")).value(0).toInt();

        call("ru", dir.path());

        QCOMPARE(langValues(path), expected);
        QCOMPARE(queryColumn(path, QStringLiteral("select count(*) from params")).value(0).toInt(),
                 rows);
        QCOMPARE(queryColumn(path, QStringLiteral("select cValue from params where cName=?"),
                             {QStringLiteral("rgArchive")}),
                 QStringList{QStringLiteral("1")});
    }

    // Case variants of the file name must be found in the folder, a trailing slash on the folder
    // must be accepted, and a path with blanks and Cyrillic must arrive intact through encodeName.
    void findsTheFile_data()
    {
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("suffix"); // appended to the folder passed
        // clang-format off
        QTest::newRow("program's name") << "" << "tackly.mdb" << "";
        QTest::newRow("trailing slash") << "" << "tackly.mdb" << "/";
        QTest::newRow("library's name") << "" << "Tackly.mdb" << "";
        QTest::newRow("capitals") << "" << "TACKLY.MDB" << "/";
        QTest::newRow("folder with blanks and Cyrillic") << "Мои заметки" << "tackly.mdb" << "";
        // clang-format on
    }
    void findsTheFile()
    {
        QFETCH(QString, subFolder);
        QFETCH(QString, fileName);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString folder = subFolder.isEmpty() ? dir.path() : dir.filePath(subFolder);
        QVERIFY(QDir().mkpath(folder));
        // The database is created under fileName exactly, so the listing afterwards can be
        // compared with that one name.
        const QString path = makeLangDatabase(folder, fileName);

        call("de", folder + suffix);

        QCOMPARE(langValue(path), QStringLiteral("Deutsch"));
        // The folder must hold only the database afterwards: no copy, lock or temporary file is
        // left behind.
        QCOMPARE(listing(folder), QStringList{fileName});
    }

    // Two case variants side by side: the one the program opens is the one written.
    void prefersTheProgramsFile()
    {
        QTemporaryDir dir;
        // The capitalised variant is created first, so the choice cannot depend on which file is
        // newer.
        const QString other = makeLangDatabase(dir.path(), QStringLiteral("Tackly.mdb"));
        const QString program = makeLangDatabase(dir.path(), QStringLiteral("tackly.mdb"));
        call("nl", dir.path());
        QCOMPARE(langValue(program), QStringLiteral("Nederlands"));
        QCOMPARE(langValue(other), Before);
    }

    // Each string is matched by createsNothing to decide what it puts in the folder before the
    // calls.
    void createsNothing_data()
    {
        QTest::addColumn<QString>(
            "content"); // "missing folder", "none", "garbage", "empty", "other name"
        // clang-format off
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("empty folder") << "none";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("another file name") << "other name";
        // clang-format on
    }
    void createsNothing()
    {
        QFETCH(QString, content);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("program"));
        if (content != QLatin1String("missing folder"))
            QVERIFY(QDir().mkpath(folder));
        // file is the path compared byte for byte afterwards. For "other name" it becomes the .bak
        // database, which must stay untouched even though the call finds no file of the expected
        // name.
        QString file = QDir(folder).filePath(QStringLiteral("tackly.mdb"));
        if (content == QLatin1String("garbage") || content == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (content == QLatin1String("garbage"))
                f.write(QByteArray(8192, 'x'));
        } else if (content == QLatin1String("other name")) {
            file = makeLangDatabase(folder, QStringLiteral("tackly.mdb.bak"));
        }
        const QStringList before = listing(folder);
        const QByteArray bytes = readAll(file);

        // Called with and without a trailing slash, so both folder spellings must leave everything
        // unchanged.
        call("ru", folder);
        call("ru", folder + QLatin1Char('/'));

        // The missing folder must still be missing: the call creates no directories.
        QCOMPARE(QFileInfo::exists(folder), content != QLatin1String("missing folder"));
        QCOMPARE(listing(folder), before);
        // For the missing folder both reads are empty. Otherwise the file must keep its exact
        // bytes, so the call neither repairs nor initialises it.
        QCOMPARE(readAll(file), bytes);
    }

    // A null or empty folder is no folder: not the working directory, not the root.
    void nullOrEmptyFolder()
    {
        QTemporaryDir dir;
        const QString path = makeLangDatabase(dir.path());
        // The working directory is moved to a folder holding a valid database. If a null or empty
        // folder resolved to ".", these calls would write Русский into it.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Called directly, without call(), so that a null folder pointer and an empty string reach
        // the library.
        m_setLangParam(0, "ru", nullptr, 0);
        m_setLangParam(0, "ru", "", 0);
        m_setLangParam(0, nullptr, nullptr, 0);
        // The old directory is restored before the comparisons, so a failing check does not leave
        // later tests in the temporary folder.
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(langValue(path), Before);
        // Nothing may be created in the working directory either.
        QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("tackly.mdb")});
    }

    // Another connection (the running program) holds the database; the lock ends after about
    // 200 ms and the update still lands.
    void waitsForABusyDatabase_data()
    {
        // The statements are run on a second connection before the call. locks says whether they
        // keep a writer waiting until the timer commits.
        QTest::addColumn<QStringList>("hold"); // statements of the other connection
        QTest::addColumn<bool>("locks");
        // clang-format off
        QTest::newRow("open connection") << QStringList() << false;
        QTest::newRow("read transaction")
            << QStringList{QStringLiteral("begin"), QStringLiteral("select count(*) from params")}
            << true;
        QTest::newRow("reserved lock") << QStringList{QStringLiteral("begin immediate")} << true;
        QTest::newRow("exclusive lock") << QStringList{QStringLiteral("begin exclusive")} << true;
        // clang-format on
    }
    void waitsForABusyDatabase()
    {
        QFETCH(QStringList, hold);
        QFETCH(bool, locks);
        QTemporaryDir dir;
        const QString path = makeLangDatabase(dir.path());

        // A second connection to the same file plays the running program and keeps its transaction
        // open while the library works.
        TpDB holder;
        holder.engine = QStringLiteral("msaccess");
        holder.base = path;
        holder.tryToConnect(true);
        for (const QString &sql : hold) {
            if (sql.startsWith(QLatin1String("select")))
                QCOMPARE(holder.Int(sql), 26); // the delivered rows: 25 settings, the first start
            else
                QVERIFY2(holder.CMD(sql), qPrintable(holder.lastError()));
        }

        // Encoded in the test thread and captured by value, so the bytes live as long as the
        // thread's lambda.
        const QByteArray folder = QFile::encodeName(dir.path());
        // QThread::create runs the lambda only once start() is called, which lets the timer be
        // armed first.
        std::unique_ptr<QThread> worker(
            QThread::create([this, folder] { m_setLangParam(0, "nl", folder.constData(), 0); }));
        // A failed check must not leave the thread running.
        const auto joinWorker = qScopeGuard([&worker] { worker->wait(10000); });
        bool released = false;
        bool finishedBeforeRelease = false;
        QTimer release;
        release.setSingleShot(true);
        // Runs in the test thread while the QTRY macros spin the event loop. It first records
        // whether the call has already ended, then commits to release the lock. With an empty hold
        // there is nothing to commit.
        connect(&release, &QTimer::timeout, this, [&] {
            finishedBeforeRelease = worker->isFinished();
            if (!hold.isEmpty())
                holder.CMD(QStringLiteral("commit"));
            released = true;
        });
        // Started just before the worker, so the 200 ms release comes after the call has begun.
        release.start(200);
        worker->start();

        // The QTRY loop processes events, which is what lets the release timer fire during the
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
        QTRY_VERIFY(released);
        QVERIFY(worker->wait(1000));
        // Only holds that lock must keep the call waiting; with a merely open connection it may
        // finish before the release.
        if (locks)
            QVERIFY2(!finishedBeforeRelease, "the call ended while the database was locked");
        QCOMPARE(langValue(path), QStringLiteral("Nederlands"));
    }

    void setLangParamIsTheOnlyExport()
    {
        // nm -D --defined-only lists the dynamic symbols the library itself defines, one per line,
        // ending in the type letter and the name.
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        QStringLiteral(LEXISET_PATH)});
        QVERIFY2(nm.waitForFinished(30000), qPrintable(nm.errorString()));
        QCOMPARE(nm.exitCode(), 0);

        // Symbols the linker adds to every shared object.
        const QSet<QString> linkerSymbols{QStringLiteral("_init"), QStringLiteral("_fini"),
                                          QStringLiteral("__bss_start"), QStringLiteral("_edata"),
                                          QStringLiteral("_end")};
        QStringList exported;
        QString setLangParamType;
        const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            // Takes the name from the last field and the type from the one before it, which also
            // fits lines without an address. Fewer than two fields means the output could not be
            // read.
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(parts.size() >= 2, qPrintable(line));
            const QString name = parts.last();
            if (linkerSymbols.contains(name))
                continue;
            exported.append(name);
            if (name == QLatin1String("setLangParam"))
                setLangParamType = parts.at(parts.size() - 2);
        }
        // Compared as a list in nm's order, so the check fails on any extra export, including a
        // second copy of the name.
        QCOMPARE(exported, QStringList{QStringLiteral("setLangParam")});
        QCOMPARE(setLangParamType, QStringLiteral("T")); // a global function with C linkage
    }
};

QTEST_GUILESS_MAIN(TestLexiset)
#include "tst_lexiset.moc"
