/*
 * Checks the database layer through the global pDB and through TConnection, Transaction and the
 * data sets that QRY returns. Before every test function, and before each data row, init() deletes
 * the previous file and connects pDB to a new database that TestDb::makeDatabase builds in m_dir.
 * The tests cover several areas: connecting by engine name, reopening a write-protected file for
 * writing, bound values, the sentinel results of Int and Str, errors, transactions, reuse of kept
 * statements, LIKE and collation over non-ASCII text, date storage, walking and editing data sets,
 * blobs, and damaged files. Failing commands report false, while failing queries throw
 * EDatabaseError.
 */
#include "FilePermissions.h"
#include "SqlFunctions.h"
#include "TestDb.h"
#include "TpDB.h"
#include "Transaction.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

// m_dir lives as long as the test object, so every slot's database, and files such as in.bin and
// out.bin, sit in the same directory. The global pDB is pointed at m_path by init() before each
// test.
class TestTpDB : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This is the path of the database made by the last connectFresh. Tests change its
    // permissions, open a second connection on it, or connect pDB to it again.
    QString m_path;

    // Removing the previous test's file first means that counts such as "select count(*) from
    // params" start from what makeDatabase and extraSql put in, not from rows an earlier test
    // left.
    void connectFresh(const QString &extraSql = QString())
    {
        QFile::remove(m_dir.filePath(QStringLiteral("tackly.mdb")));
        m_path = TestDb::makeDatabase(m_dir.path(), extraSql);
        TestDb::connectGlobalDb(m_path);
    }

private slots:
    // Qt Test runs init before each test function and again before each data row, so data-driven
    // tests also get a new database for every row.
    void init() { connectFresh(); }

    // ---- connecting ----

    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("file"); // "db", "missing" or "garbage"
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("outcome"); // "connected", "abort", "error", "damaged", "none"
        QTest::addColumn<QString>("messagePart");
        // clang-format off
        QTest::newRow("msaccess") << "msaccess" << "db" << "" << "connected" << "";
        // An empty engine name raises EAbort and leaves Connection null; that is checked further
        // down.
        QTest::newRow("empty engine") << "" << "db" << "" << "abort" << "";
        QTest::newRow("missing file")
            << "msaccess" << "missing" << "" << "error" << "does not exist";
        // The file holds 4096 'x' bytes with no SQLite header. It must be reported as damaged,
        // with the file name in the message.
        QTest::newRow("not a database")
            << "msaccess" << "garbage" << "" << "damaged" << "tackly.mdb";
        QTest::newRow("password") << "msaccess" << "db" << "secret" << "error" << "password";
        QTest::newRow("mssql") << "mssql" << "db" << "" << "error" << "not available";
        // Unknown engine names, and "msaccess" written in capitals, raise nothing and connect
        // nothing, so the engine name is matched with its case.
        QTest::newRow("other engine") << "firebird" << "db" << "" << "none" << "";
        QTest::newRow("engine case") << "MSACCESS" << "db" << "" << "none" << "";
        // clang-format on
    }
    void engines()
    {
        QFETCH(QString, engine);
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QString, outcome);
        QFETCH(QString, messagePart);

        QTemporaryDir dir;
        // Only the "db" row replaces this path with a real database. "missing" leaves no file
        // there, and "garbage" writes one.
        QString path = dir.filePath(QStringLiteral("tackly.mdb"));
        if (file == QLatin1String("db")) {
            path = TestDb::makeDatabase(dir.path());
        } else if (file == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        TpDB db;
        db.engine = engine;
        db.base = path;
        db.passw = password;
        // caught keeps "connected" unless one of the catch clauses runs; the clauses are tried in
        // the order written.
        QString caught = QStringLiteral("connected");
        QString message;
        try {
            db.tryToConnect(true);
        } catch (const EAbort &) {
            caught = QStringLiteral("abort");
        } catch (const EDamagedDatabase &e) {
            caught = QStringLiteral("damaged");
            message = e.message();
        } catch (const EDatabaseError &e) {
            caught = QStringLiteral("error");
            message = e.message();
        }
        // If no exception was thrown and Connection is still null, the engine was not recognised.
        if (caught == QLatin1String("connected") && !db.Connection)
            caught = QStringLiteral("none");
        QCOMPARE(caught, outcome);
        // Rows that expect no message give an empty messagePart. QString::contains of an empty
        // string is true, so those rows pass whatever the message holds.
        QVERIFY2(message.contains(messagePart, Qt::CaseInsensitive), qPrintable(message));
        if (file == QLatin1String("missing"))
            QVERIFY2(!QFile::exists(path), "opening must never create the file");
        if (outcome == QLatin1String("abort"))
            QVERIFY(!db.Connection);
        // These are the same sentinels as a query that finds no row (see scalars): Int gives -1,
        // Str gives "n/a", QRY gives an empty set and CMD gives false.
        if (outcome == QLatin1String("none")) {
            // Nothing connected: queries give a defined empty result.
            QVERIFY(db.QRY(QStringLiteral("select 1"))->IsEmpty());
            QCOMPARE(db.Int(QStringLiteral("select 1")), -1);
            QCOMPARE(db.Str(QStringLiteral("select 1")), QStringLiteral("n/a"));
            QVERIFY(!db.CMD(QStringLiteral("select 1")));
        }
    }

    // pDB is already connected by init. A second tryToConnect, even with base pointing at a path
    // that does not exist, throws nothing and keeps the same Connection, which still reads the
    // fresh database (zero rows in params).
    void secondConnectChangesNothing()
    {
        const auto first = pDB->Connection;
        pDB->base = QStringLiteral("/nonexistent/other.mdb");
        pDB->tryToConnect(true);
        QCOMPARE(pDB->Connection, first);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), 0);
    }

    // After a failed connect, the object stays unconnected. Later tryToConnect calls are silent,
    // queries still throw, commands return false, and the absent file is never created.
    void failedConnectionKeepsFailing()
    {
        TpDB db;
        db.engine = QStringLiteral("msaccess");
        db.base = m_dir.filePath(QStringLiteral("absent.mdb"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.tryToConnect(true));
        db.tryToConnect(true); // does nothing any more
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.QRY(QStringLiteral("select 1")));
        QVERIFY(!db.CMD(QStringLiteral("select 1")));
        QVERIFY(!QFile::exists(db.base));
    }

    // A file that is write-protected when it is opened is opened read-only by the engine without
    // a word. Once it can be written, the connection is opened again for writing, but never under
    // a statement in use or an open transaction, which that would cut off.
    void readOnlyFileOpenedAgainForWriting_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("reopened");
        QTest::newRow("nothing under way") << "" << true;
        QTest::newRow("statement in use") << "statement" << false;
        QTest::newRow("transaction open") << "transaction" << false;
        QTest::newRow("file still write-protected") << "protected" << false;
    }
    void readOnlyFileOpenedAgainForWriting()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, reopened);
        const ObeyFilePermissions obey;
        // on=true leaves only the owner's read permission; false restores read and write.
        const auto protect = [this](bool on) {
            QVERIFY(QFile::setPermissions(m_path, on ? QFile::ReadOwner
                                                     : QFile::ReadOwner | QFile::WriteOwner));
        };
        // SQLite extended result codes keep the primary code in the low 8 bits. For example,
        // SQLITE_READONLY_DBMOVED is 8 | (4 << 8) = 1032, and 1032 & 0xFF = 8, which is
        // SQLITE_READONLY. So masking lets every read-only variant compare equal to
        // SQLITE_READONLY.
        const auto insert = [](TConnection &connection, const char *name) {
            try {
                connection.db().exec(
                    QStringLiteral("insert into params (cName, cValue) values ('%1', 'v')")
                        .arg(QLatin1String(name))
                        .toStdString());
            } catch (const SQLite::Exception &e) {
                return e.getErrorCode() & 0xFF;
            }
            return SQLITE_OK;
        };
        protect(true);
        // This is a second connection to the same file pDB uses, so a row it writes can later be
        // checked through pDB.
        TConnection connection(m_path);
        connection.open();
        QVERIFY(connection.isReadOnly());
        QCOMPARE(insert(connection, "before"), SQLITE_READONLY);

        // Only the "protected" row keeps the file write-protected during the reopen attempt; every
        // other row makes it writable first.
        protect(meanwhile == QLatin1String("protected"));
        std::shared_ptr<SQLite::Statement> inUse;
        if (meanwhile == QLatin1String("statement")) {
            inUse = connection.prepare(QStringLiteral("select name from sqlite_master"));
            // executeStep stops on the first row, which leaves the statement in use.
            QVERIFY(inUse->executeStep());
        } else if (meanwhile == QLatin1String("transaction")) {
            connection.db().exec("begin");
        }
        // reopenIfReadOnly returns true when the connection can write afterwards. Each row checks
        // that this agrees with isReadOnly.
        QCOMPARE(connection.reopenIfReadOnly(), reopened);
        QCOMPARE(connection.isReadOnly(), !reopened);
        // What was under way goes on where it was.
        if (inUse)
            QVERIFY(!inUse->getColumn(0).getString().empty());
        if (meanwhile == QLatin1String("transaction"))
            connection.db().exec("rollback");
        // The statement is released before the last reopen. Otherwise it would block that reopen,
        // as the "statement in use" row shows.
        inUse.reset();

        protect(false);
        // Now nothing is under way and the file is writable, so every row reaches a writable
        // connection here.
        QVERIFY(connection.reopenIfReadOnly());
        QCOMPARE(insert(connection, "after"), SQLITE_OK);
        // pDB sees the row, which shows the reopened connection wrote to the shared file.
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params where cName='after'")), 1);
        // A connection that can write is left as it is.
        QVERIFY(connection.reopenIfReadOnly());
    }

    // Every write of the program opens such a file again first: a command, or a transaction of
    // several (the settings' Apply, the archive's restore and delete).
    void writeOpensAReadOnlyFileAgain_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("command") << false;
        QTest::newRow("transaction") << true;
    }
    void writeOpensAReadOnlyFileAgain()
    {
        QFETCH(bool, inTransaction);
        const ObeyFilePermissions obey;
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
        // pDB is connected again while the file is write-protected, so its connection starts
        // read-only.
        TestDb::connectGlobalDb(m_path);
        QVERIFY(pDB->Connection->isReadOnly());
        const QString insert =
            QStringLiteral("insert into params (cName, cValue) values ('written', 'v')");
        // CMD reports the refused write by returning false rather than throwing.
        QVERIFY(!pDB->CMD(insert));

        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));
        if (inTransaction) {
            Transaction transaction(*pDB);
            QVERIFY(pDB->CMD(insert));
            transaction.commit();
        } else {
            QVERIFY(pDB->CMD(insert));
        }
        // The command alone, or the same command inside a Transaction, reopens the connection for
        // writing before it runs.
        QVERIFY(!pDB->Connection->isReadOnly());
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params where cName='written'")), 1);
    }

    // ---- statements and bound values ----

    void boundValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << "it's";
        QTest::newRow("percent") << "100% sure";
        QTest::newRow("question mark") << "what?";
        QTest::newRow("semicolon") << "a; drop table params";
        QTest::newRow("comment") << "x -- y";
        QTest::newRow("cyrillic") << "Привет, мир";
        // The row holds 255 Cyrillic letters, which is 510 bytes in UTF-8. It must be accepted, so
        // the limit counts characters; textOver255IsRefused shows that 256 are refused.
        QTest::newRow("255 characters") << QString(255, QChar(0x0416));
        QTest::newRow("empty") << "";
    }
    void boundValuesRoundTrip()
    {
        QFETCH(QString, value);
        QVERIFY(pDB->CMD(QStringLiteral("insert into params (cName, cValue) values (?, ?)"),
                         {QStringLiteral("k"), value}));
        QCOMPARE(pDB->Str(QStringLiteral("select cValue from params where cName=?"),
                          {QStringLiteral("k")}),
                 value);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), 1);
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (head) values (?)"), {value}));
        auto ds =
            pDB->QRY(QStringLiteral("select * from objects where head=?"), QString(), {value});
        QCOMPARE(ds->RecordCount(), 1);
        // FieldByName finds "head" when it is asked for "HEAD"; the match ignores case.
        QCOMPARE(ds->FieldByName(QStringLiteral("HEAD")).AsString(), value);
    }

    // A 256-character text makes CMD return false and set lastError, and no row is written.
    void textOver255IsRefused()
    {
        const QString tooLong(256, QLatin1Char('a'));
        QVERIFY(!pDB->CMD(QStringLiteral("insert into objects (head) values (?)"), {tooLong}));
        QVERIFY(!pDB->lastError().isEmpty());
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 0);
    }

    void scalars_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("text");
        // Int and Str tell "no row" (-1, "n/a") apart from a null value (0, an empty string).
        QTest::newRow("no row") << "select cValue from params where cName='none'" << -1 << "n/a";
        QTest::newRow("null") << "select null" << 0 << "";
        QTest::newRow("value") << "select 42" << 42 << "42";
    }
    void scalars()
    {
        QFETCH(QString, sql);
        QFETCH(int, integer);
        QFETCH(QString, text);
        QCOMPARE(pDB->Int(sql), integer);
        QCOMPARE(pDB->Str(sql), text);
    }

    void failingCommands_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("values");
        QTest::newRow("syntax") << "inser into params values (1)" << 0;
        QTest::newRow("unknown table") << "delete from nothing" << 0;
        QTest::newRow("key violation") << "insert into params (NID, cName) values (1, 'b')" << 0;
        // The statement has two placeholders but one value is given; giving two values for one
        // placeholder is also refused.
        QTest::newRow("too few values") << "update params set cValue=? where cName=?" << 1;
        QTest::newRow("too many values") << "update params set cValue=?" << 2;
    }
    void failingCommands()
    {
        QFETCH(QString, sql);
        QFETCH(int, values);
        QVERIFY(pDB->CMD(QStringLiteral("insert into params (NID, cName) values (1, 'a')")));
        TVals vals;
        for (int i = 0; i < values; ++i)
            vals.append(i);
        QVERIFY(!pDB->CMD(sql, vals));
        QVERIFY(!pDB->lastError().isEmpty());
        // The connection stays usable.
        QVERIFY(pDB->CMD(QStringLiteral("insert into params (cName) values ('c')")));
        // A later successful command clears lastError.
        QVERIFY(pDB->lastError().isEmpty());
        // The count of 2 is the row 'a' plus the row 'c'; the failing command added nothing.
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), 2);
    }

    // Writes that belong together: all of them stay, or none.
    void transactions_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("rows");
        QTest::newRow("committed") << "commit" << 2;
        QTest::newRow("scope left") << "leave" << 0;
        QTest::newRow("second write fails") << "fail" << 0;
    }
    // "leave" lets the Transaction go out of scope without commit, and "fail" makes the second run
    // throw. In both cases the first insert is undone too, which leaves 0 rows.
    void transactions()
    {
        QFETCH(QString, ending);
        QFETCH(int, rows);
        try {
            Transaction transaction(*pDB);
            transaction.run(QStringLiteral("insert into params (cName) values (?)"), TVals{"a"});
            transaction.run(ending == QLatin1String("fail")
                                ? QStringLiteral("insert into nothing values (?)")
                                : QStringLiteral("insert into params (cName) values (?)"),
                            TVals{"b"});
            if (ending == QLatin1String("commit"))
                transaction.commit();
        } catch (const EDatabaseError &e) {
            QCOMPARE(ending, QStringLiteral("fail"));
            QVERIFY(e.message().contains(QStringLiteral("nothing")));
        }
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), rows);
        // The plain "commit" must fail, which shows no transaction is still open after any ending.
        QVERIFY(!pDB->CMD(QStringLiteral("commit"))); // nothing left open
    }

    // Statements are kept for reuse: each use must start from fresh values and leave nothing
    // open that would keep another program (the language library) from writing.
    void reusedStatementsStartFreshAndHoldNoLock()
    {
        const QString insert =
            QStringLiteral("insert into params (NID, cName, cValue) values (?, ?, ?)");
        QVERIFY(pDB->CMD(insert, {1, "a", "1"}));
        QVERIFY(pDB->CMD(insert, {2, "b", "2"}));
        // This row is refused because key 1 is taken. The reused insert must not keep values from
        // the earlier calls.
        QVERIFY(!pDB->CMD(insert, {1, "c", "3"})); // the key is taken
        const QString byName = QStringLiteral("select cValue from params where cName=?");
        QCOMPARE(pDB->Str(byName, {"a"}), QStringLiteral("1"));
        QCOMPARE(pDB->Str(byName, {"b"}), QStringLiteral("2"));
        // "zz" gives "n/a" right after a match, so a reused statement carries no result over from
        // its last run.
        QCOMPARE(pDB->Str(byName, {"zz"}), QStringLiteral("n/a"));
        const auto all = pDB->QRY(QStringLiteral("select * from params order by cName"));
        QCOMPARE(all->RecordCount(), 2);
        // A statement text seen once among many others still runs right.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(pDB->Int(QStringLiteral("select %1").arg(i)), i);
        QCOMPARE(pDB->Str(byName, {"b"}), QStringLiteral("2"));

        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(qPrintable(m_path), &other, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // An exclusive transaction on a second connection succeeds only if pDB holds no read or
        // write lock on the file; otherwise sqlite3_exec returns SQLITE_BUSY.
        QCOMPARE(sqlite3_exec(other, "begin exclusive; update params set cValue='9'; commit;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
        QCOMPARE(pDB->Str(byName, {"a"}), QStringLiteral("9"));

        // A kept "select *" reads the columns the table has now.
        const QString everything = QStringLiteral("select * from params where cName='a'");
        const int columns = pDB->QRY(everything)->FieldCount();
        QVERIFY(pDB->CMD(QStringLiteral("alter table params add column cNote text")));
        // After the column is added, the same kept "select *" text must return one more column.
        QCOMPARE(pDB->QRY(everything)->FieldCount(), columns + 1);
    }

    // Unlike CMD, which returns false, QRY, Int and Str throw EDatabaseError, and the message
    // names the missing table. "select ?" given no value also throws.
    void queryErrorsRaise()
    {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, pDB->QRY(QStringLiteral("select * from nothing")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, pDB->Int(QStringLiteral("selec 1")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, pDB->Str(QStringLiteral("select ?")));
        try {
            pDB->Int(QStringLiteral("select * from nothing"));
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("nothing")), qPrintable(e.message()));
        }
    }

    void likeIgnoresCaseOfAllLetters_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("found");
        QTest::newRow("cyrillic lower") << "%привет%" << 1;
        QTest::newRow("cyrillic upper") << "%ПРИВЕТ%" << 1;
        // The pattern matches "Straße world" with its case ignored.
        QTest::newRow("german") << "%STRAßE WORLD" << 1;
        // "_" must match the single letter "П". The default SQLite LIKE folds case only for ASCII,
        // so these rows need wider folding.
        QTest::newRow("underscore") << "_ривет%" << 1;
        QTest::newRow("no match") << "%пока%" << 0;
        QTest::newRow("ascii") << "%WORLD" << 1;
    }
    void likeIgnoresCaseOfAllLetters()
    {
        QFETCH(QString, pattern);
        QFETCH(int, found);
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (tData) values (?)"),
                         {QStringLiteral("Привет Straße world")}));
        QCOMPARE(
            pDB->Int(QStringLiteral("select count(*) from objects where tData like ?"), {pattern}),
            found);
    }

    // One pattern over many rows, a pattern that changes from row to row, the escape, and a
    // character outside the basic plane, which is one character to "_".
    void likeOverRows_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("found");
        // The pattern "%Б%" matches "абв" (lower-case б) and "ГБД", which gives 2.
        QTest::newRow("one pattern") << "tData like ?"
                                     << "%Б%" << 2;
        // Each row's own cnm_object is the pattern. "%б%"/"абв", "_Б_"/"ГБД", "100%"/"100%" and
        // "x%"/"x😀y" match, while "%9"/"1000" does not, which gives 4.
        QTest::newRow("pattern per row") << "tData like cnm_object"
                                         << "" << 4;
        // With "!" as the escape character, "100!%" matches only the literal text "100%", not
        // "1000".
        QTest::newRow("escape") << "tData like ? escape '!'"
                                << "100!%" << 1;
        QTest::newRow("escape not one character") << "tData like ? escape '!!'"
                                                  << "100!%" << -1;
        // "😀" is two UTF-16 code units, but "x_y" must still match "x😀y", so "_" counts it as one
        // character.
        QTest::newRow("wide character") << "tData like ?"
                                        << "x_y" << 1;
    }
    void likeOverRows()
    {
        QFETCH(QString, condition);
        QFETCH(QString, pattern);
        QFETCH(int, found);
        // Each pair is the pattern, stored in cnm_object, and the text, stored in tData.
        const QList<QPair<QString, QString>> rows = {
            {"%б%", "абв"}, {"_Б_", "ГБД"}, {"100%", "100%"}, {"%9", "1000"}, {"x%", "x😀y"}};
        for (const auto &row : rows)
            QVERIFY(
                pDB->CMD(QStringLiteral("insert into objects (cnm_object, tData) values (?, ?)"),
                         {row.first, row.second}));
        const QString sql = QStringLiteral("select count(*) from objects where ") + condition;
        if (found < 0)
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, pDB->Int(sql, {pattern}));
        else
            QCOMPARE(pDB->Int(sql, pattern.isEmpty() ? TVals() : TVals{pattern}), found);
    }

    // Titles in the order of the interface language, case aside; texts that differ only in case
    // keep one order (code points: capitals first). Without a language (C), letters are
    // compared by their code points after case folding.
    void caselessCollation_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<QStringList>("order"); // ascending
        const QStringList mixed{"Zebra", "ёлка",  "Ärger", "Яблоко", "apfel",
                                "Ель",   "Apfel", "ель",   "Öl",     "Ofen"};
        QTest::newRow("German") << "de" << mixed
                                << QStringList{"Apfel", "apfel", "Ärger", "Ofen", "Öl",
                                               "Zebra", "ёлка",  "Ель",   "ель",  "Яблоко"};
        QTest::newRow("Russian: Cyrillic first")
            << "ru" << mixed << QStringList{"ёлка",  "Ель",   "ель",  "Яблоко", "Apfel",
                                            "apfel", "Ärger", "Ofen", "Öl",     "Zebra"};
        QTest::newRow("English") << "en" << QStringList{"zebra", "Éclair", "eagle", "Ezel"}
                                 << QStringList{"eagle", "Éclair", "Ezel", "zebra"};
        QTest::newRow("Dutch") << "nl" << QStringList{"Zwaan", "appel", "Één", "eend"}
                               << QStringList{"appel", "Één", "eend", "Zwaan"};
        // After case folding, "Ärger" starts with U+00E4, which is above "z". "ёлка" starts with
        // U+0451, which is above "я" (U+044F). That is why both come after the other words in
        // their script.
        QTest::newRow("no language: code points")
            << "C" << mixed << QStringList{"Apfel", "apfel", "Ofen", "Zebra",  "Ärger",
                                           "Öl",    "Ель",   "ель",  "Яблоко", "ёлка"};
    }
    void caselessCollation()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, heads);
        QFETCH(QStringList, order);
        for (const QString &head : std::as_const(heads))
            QVERIFY(pDB->CMD(QStringLiteral("insert into objects (head) values (?)"), {head}));
        setCollationLocale(QLocale(locale));
        // The guard restores the C locale on every exit, including a failed QCOMPARE that returns
        // early, so later tests compare under C.
        const auto noLanguage = qScopeGuard([] { setCollationLocale(QLocale::c()); });
        auto listed = [](const char *direction) {
            auto ds = pDB->QRY(QStringLiteral("select head from objects order by head collate ") +
                               QLatin1String(CaselessCollation) + QLatin1Char(' ') +
                               QLatin1String(direction));
            QStringList heads;
            for (; !ds->Eof(); ds->Next())
                heads.append(ds->FieldByName(QStringLiteral("head")).AsString());
            return heads;
        };
        QCOMPARE(listed("asc"), order);
        // The descending order must be exactly the reverse. Texts that differ only in case
        // therefore still have one fixed order and are never treated as equal.
        QStringList descending = order;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(listed("desc"), descending);
    }

    void dateTimesAreStoredSortable()
    {
        const QDateTime when(QDate(2011, 3, 5), QTime(9, 7, 2));
        // The QDateTime is stored as "YYYY-MM-DD HH:MM:SS" text, which sorts in time order, and
        // AsDateTime reads it back as the same value.
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (dtChange) values (?)"), {when}));
        QCOMPARE(pDB->Str(QStringLiteral("select dtChange from objects")),
                 QStringLiteral("2011-03-05 09:07:02"));
        auto ds = pDB->QRY(QStringLiteral("select dtChange from objects"));
        QCOMPARE(ds->FieldByName(QStringLiteral("dtchange")).AsDateTime(), when);
    }

    // ---- data sets ----

    void dataSetWalk()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(pDB->CMD(QStringLiteral("insert into params (cName, cValue) values (?, ?)"),
                             {QStringLiteral("k%1").arg(i), i}));
        auto ds = pDB->QRY(QStringLiteral("select * from params order by NID"));
        QCOMPARE(ds->RecordCount(), 3);
        QVERIFY(!ds->Eof());
        QStringList names;
        while (!ds->Eof()) {
            names.append(ds->FieldByName(QStringLiteral("CNAME")).AsString());
            // cValue was bound as the integer i. In NID order it reads back as 1, 2 and 3,
            // matching the number of names collected so far.
            QCOMPARE(ds->FieldByName(QStringLiteral("cvalue")).AsInteger(), names.size());
            ds->Next();
        }
        QCOMPARE(names, QStringList({"k1", "k2", "k3"}));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName(QStringLiteral("missing")));

        auto empty = pDB->QRY(QStringLiteral("select * from params where 1=0"));
        QVERIFY(empty->Eof());
        QCOMPARE(empty->RecordCount(), 0);
        QVERIFY(empty->FieldByName(QStringLiteral("cName")).IsNull());
    }

    // A second Edit/Post on the same row must keep what the first Post wrote (the data blob) and
    // the untouched cnm_object, and it must store "\r\n" unchanged.
    void editPostTwice()
    {
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (cnm_object) values ('noname')")));
        auto ds = pDB->QRY(QStringLiteral("select * from objects where nid_object=1"));
        ds->Edit();
        ds->FieldByName(QStringLiteral("data")).LoadFromBytes(QByteArray("{\\rtf1 x}"));
        ds->Post();
        ds->Edit();
        ds->FieldByName(QStringLiteral("tdata")).SetValue(QStringLiteral("x\r\n"));
        ds->Post();
        QCOMPARE(pDB->Str(QStringLiteral("select tData from objects")), QStringLiteral("x\r\n"));
        auto again = pDB->QRY(QStringLiteral("select * from objects"));
        QCOMPARE(again->FieldByName(QStringLiteral("data")).SaveToBytes(),
                 QByteArray("{\\rtf1 x}"));
        QCOMPARE(again->FieldByName(QStringLiteral("cnm_object")).AsString(),
                 QStringLiteral("noname"));
    }

    void appendReadsNewKeyAndKeysAreNotReused()
    {
        auto ds = pDB->QRY(QStringLiteral("select * from objects"));
        QList<int> keys;
        for (int i = 0; i < 3; ++i) {
            ds->Append();
            ds->FieldByName(QStringLiteral("cnm_object")).SetValue(QStringLiteral("noname"));
            ds->FieldByName(QStringLiteral("nid_typeobj")).SetValue(1);
            ds->Post();
            // The new key is read from the data set right after Post, so Append/Post fetches the
            // key the database gave.
            keys.append(ds->FieldByName(QStringLiteral("nID_Object")).AsInteger());
            QCOMPARE(ds->FieldByName(QStringLiteral("nid_typeobj")).AsInteger(), 1);
        }
        QCOMPARE(keys, QList<int>({1, 2, 3}));
        QCOMPARE(ds->RecordCount(), 3);
        // Deleting the highest row must not free its key for the next row.
        QCOMPARE(ds->FieldByName(QStringLiteral("nid_object")).AsInteger(), 3);
        ds->Delete();
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 2);
        ds->Append();
        // This Append is posted with no field set. It still gets key 4, not the freed 3.
        ds->Post();
        QCOMPARE(ds->FieldByName(QStringLiteral("nid_object")).AsInteger(), 4);
    }

    void deleteCurrentRow()
    {
        for (int i = 0; i < 3; ++i)
            QVERIFY(pDB->CMD(QStringLiteral("insert into pictures (nid_object) values (7)")));
        auto ds = pDB->QRY(
            QStringLiteral("select * from pictures where nid_object=7 order by nid_picture"));
        // Next moves to the second row, nid_picture 2. After Delete the current row becomes the
        // following one, 3, and the set shrinks to 2 rows.
        ds->Next();
        ds->Delete();
        QCOMPARE(ds->RecordCount(), 2);
        QCOMPARE(ds->FieldByName(QStringLiteral("nid_picture")).AsInteger(), 3);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from pictures where nid_picture=2")), 0);
    }

    // The count(*) column is not a table column, so Post has nowhere to write and throws.
    void postOnReadOnlyDataSetRaises()
    {
        auto ds = pDB->QRY(QStringLiteral("select count(*) as co from objects"));
        ds->Edit();
        ds->FieldByName(QStringLiteral("co")).SetValue(5);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Post());
    }

    void blobsAreByteExact_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("throughFile");
        // The buffer is left uninitialized, and every byte is then set by the loop.
        QByteArray big(1024 * 1024 + 17, Qt::Uninitialized);
        for (char &c : big)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        QByteArray zeros(1000, '\0');
        QTest::newRow("empty, bytes") << QByteArray("") << false;
        QTest::newRow("zero bytes, bytes") << zeros << false;
        QTest::newRow("zero bytes, file") << zeros << true;
        QTest::newRow("over 1 MiB, bytes") << big << false;
        QTest::newRow("over 1 MiB, file") << big << true;
    }
    void blobsAreByteExact()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, throughFile);
        auto ds = pDB->QRY(QStringLiteral("select * from pictures"));
        ds->Append();
        if (throughFile) {
            const QString in = m_dir.filePath(QStringLiteral("in.bin"));
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            ds->FieldByName(QStringLiteral("picture")).LoadFromFile(in);
        } else {
            ds->FieldByName(QStringLiteral("picture")).LoadFromBytes(bytes);
        }
        ds->Post();
        const int key = ds->FieldByName(QStringLiteral("nid_picture")).AsInteger();
        auto back = pDB->QRY(QStringLiteral("select * from pictures where nid_picture=?"),
                             QString(), {key});
        QVERIFY(!back->FieldByName(QStringLiteral("picture")).IsNull());
        if (throughFile) {
            const QString out = m_dir.filePath(QStringLiteral("out.bin"));
            back->FieldByName(QStringLiteral("picture")).SaveToFile(out);
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        } else {
            QCOMPARE(back->FieldByName(QStringLiteral("picture")).SaveToBytes(), bytes);
        }
    }

    // ---- damaged files ----

    void damagedFileGivesDamagedError()
    {
        // A file with a valid header whose pages are overwritten: opening works, reading fails.
        QTemporaryDir dir;
        // Everything after the 100-byte file header is overwritten with 0xff. Opening reads only
        // the header, so the damage surfaces when the first query reads a page, as
        // EDamagedDatabase.
        const QString path = TestDb::makeDatabase(
            dir.path(), QStringLiteral("insert into params (cName, cValue) values ('a', 'b');"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        f.seek(100);
        f.write(QByteArray(int(size - 100), '\xff'));
        f.close();
        TpDB db;
        db.engine = QStringLiteral("msaccess");
        db.base = path;
        bool damaged = false;
        try {
            db.tryToConnect(true);
            db.QRY(QStringLiteral("select * from params"));
        } catch (const EDamagedDatabase &) {
            damaged = true;
        }
        QVERIFY(damaged);
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTpDB)
#include "tst_tpdb.moc"
