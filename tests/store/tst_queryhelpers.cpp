/*
 * Tests TpDB's query helpers against a database file rebuilt from FixtureSql before every test, so
 * no test sees another's writes. Each test works through m_db and often switches its engine string
 * to see how a helper behaves per engine: which builders open a dataset, how SCRIPT splits text,
 * and which calls run nothing. Scalar reads are checked for their fallback values on null, no row
 * and empty text, and for raising EDatabaseError on values that cannot convert. Names passed to
 * the builders must be quoted as identifiers and values bound, so neither widens a match.
 */
#include "TestDb.h"
#include "TpDB.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The third table's name is odd "name" once its doubled quotes are undone; its rows give a value
// with quotes, a semicolon and a comment marker (nid 7), a null stamp (nid 8) and a stamp that is
// not a date (nid 9). In probe, the android column serves the select builder's check on conditions
// that begin with and.
const char *const FixtureSql = R"sql(
create table probe (id integer primary key, android integer, x integer);
insert into probe values (1, 1, 1), (2, 0, 1), (3, 1, 0);
create table log (v text);
create table "odd ""name""" (nid integer, "order" text, stamp text);
insert into "odd ""name""" values (7, 'O''Brien "Bob"; --', '2024-03-01 10:20:30');
insert into "odd ""name""" values (8, 'plain', null);
insert into "odd ""name""" values (9, null, 'not a date');
)sql";

} // namespace

class TestQueryHelpers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    // Made afresh in init for each test; reset there before the file is removed, so the old
    // connection is gone first.
    std::unique_ptr<TpDB> m_db;

    // The rows of log, oldest first.
    QStringList logRows()
    {
        QStringList rows;
        // A separate connection, always with the msaccess engine, reads the file, so the rows are
        // read even after a test set m_db to an engine that runs no statements.
        TpDB reader;
        reader.engine = QStringLiteral("msaccess");
        reader.base = m_path;
        reader.tryToConnect(true);
        reader.Strs(QStringLiteral("select v from log order by rowid"), rows);
        return rows;
    }

private slots:
    void init()
    {
        m_db.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("tackly.mdb")));
        // makeDatabase builds the file from the fixture and returns its path, which the new
        // connection uses.
        m_path = TestDb::makeDatabase(m_dir.path(), QString::fromUtf8(FixtureSql));
        m_db = std::make_unique<TpDB>();
        m_db->engine = QStringLiteral("msaccess");
        m_db->base = m_path;
        m_db->tryToConnect(true);
    }

    // ---- component helpers ----

    void openAndWalk()
    {
        TDataSet ds;
        m_db->OpenADODS(ds, QStringLiteral("select id from probe order by id"));
        QVERIFY(ds.Active());
        QCOMPARE(ds.connection(), m_db->Connection);

        QVERIFY(m_db->CMD(QStringLiteral("insert into probe values (4, 0, 0)")));
        m_db->OpenADOQRY(ds, QString()); // an empty text keeps the statement
        QStringList seen;
        // dswhile calls the lambda for each row and leaves the dataset at Eof, as checked next.
        TpDB::dswhile(ds, [&seen](TDataSet &row) { seen.append(row.Fields(0).AsString()); });
        QCOMPARE(seen, (QStringList{"1", "2", "3", "4"}));
        QVERIFY(ds.Eof());

        TDataSet table;
        table.CommandText = QStringLiteral("select * from log");
        // OpenADOTbl opens the text already in CommandText; log is empty, so the walk makes no
        // calls.
        m_db->OpenADOTbl(table);
        QVERIFY(table.Active());
        int calls = 0;
        TpDB::dswhile(table, [&calls](TDataSet &) { ++calls; });
        QCOMPARE(calls, 0);
    }

    // ---- select builders ----

    void select_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("statement"); // empty: nothing opened
        QTest::addColumn<QStringList>("ids");
        // Every built statement starts with this head: the table name quoted, then where 1=1 and a
        // blank, so a condition can be joined on.
        const QString head = QStringLiteral("select id from \"probe\" where 1=1 ");
        // clang-format off
        QTest::newRow("no condition") << "mssql" << "" << head << QStringList{"1", "2", "3"};
        // A bare condition is joined with " and ", so x=1 gives the head followed by " and x=1";
        // conditions that begin with the word and, in any case, after blanks or before a bracket,
        // are pasted as given, while android=1 still gets the joiner.
        QTest::newRow("condition") << "mssql" << "x=1" << head + " and x=1"
                                   << QStringList{"1", "2"};
        QTest::newRow("begins with and") << "mssql" << "and x=1" << head + "and x=1"
                                         << QStringList{"1", "2"};
        QTest::newRow("capital AND after blanks") << "mssql" << "  AND x=0" << head + "  AND x=0"
                                                  << QStringList{"3"};
        QTest::newRow("and before a bracket") << "mssql" << "And(x=0)" << head + "And(x=0)"
                                              << QStringList{"3"};
        QTest::newRow("column beginning with and")
            << "mssql" << "android=1" << head + " and android=1" << QStringList{"1", "3"};
        // For msaccess and for no engine, both builders return an unopened dataset with no
        // statement text.
        QTest::newRow("msaccess opens nothing") << "msaccess" << "x=1" << "" << QStringList();
        QTest::newRow("no engine opens nothing") << "" << "" << "" << QStringList();
        // clang-format on
    }
    void select()
    {
        QFETCH(QString, engine);
        QFETCH(QString, where);
        QFETCH(QString, statement);
        QFETCH(QStringList, ids);
        m_db->engine = engine; // the SQLite connection stands in for a server's

        // select and selectDS must give the same result for every row.
        for (const bool viaDataSource : {false, true}) {
            const auto ds =
                viaDataSource ? m_db->selectDS(QStringLiteral("probe"), QStringLiteral("id"), where)
                              : m_db->select(QStringLiteral("probe"), QStringLiteral("id"), where);
            // A dataset object comes back even when nothing is opened, and walking it then yields
            // no rows.
            QVERIFY(ds);
            QCOMPARE(ds->Active(), !statement.isEmpty());
            QCOMPARE(ds->CommandText, statement);
            QStringList got;
            TpDB::dswhile(*ds, [&got](TDataSet &row) { got.append(row.Fields(0).AsString()); });
            QCOMPARE(got, ids);
        }
    }

    void selectQuotesTheTable()
    {
        m_db->engine = QStringLiteral("mssql");
        // The table name is quoted as an identifier, so text meant to end the statement names a
        // table that does not exist and raises instead of running; the real odd name is found
        // through its doubled quotes.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db->select(QStringLiteral("probe where 0=1 --"),
                                                              QStringLiteral("id"), QString()));
        const auto ds = m_db->select(QStringLiteral("odd \"name\""), QStringLiteral("nid"),
                                     QStringLiteral("nid=8"));
        QCOMPARE(ds->RecordCount(), 1);
    }

    void dataSource()
    {
        // DS opens nothing under msaccess, nor for empty text under mssql; with a statement under
        // mssql it returns an open dataset.
        QVERIFY(!m_db->DS(QStringLiteral("select id from probe")));
        m_db->engine = QStringLiteral("mssql");
        QVERIFY(!m_db->DS(QString()));
        const auto ds = m_db->DS(QStringLiteral("select id from probe"));
        QVERIFY(ds);
        QVERIFY(ds->Active());
        QCOMPARE(ds->RecordCount(), 3);
    }

    // ---- scripts ----

    void script_data()
    {
        // Under msaccess SCRIPT splits the text at semicolons outside strings, quoted identifiers,
        // comments and begin...end trigger bodies, and runs each non-empty piece in order; a
        // failing piece makes the result false but later pieces still run, and an empty script is
        // false. Under mssql the whole text goes as one statement; under firebird nothing runs and
        // the result is false.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("rows"); // log afterwards

        // clang-format off
        QTest::newRow("two statements, final ;")
            << "msaccess" << "insert into log values('a');\ninsert into log values('b');" << true
            << QStringList{"a", "b"};
        QTest::newRow("; inside strings")
            << "msaccess" << "insert into log values('x;y'); insert into log values('it''s; ok')"
            << true << QStringList{"x;y", "it's; ok"};
        QTest::newRow("; inside an identifier")
            << "msaccess" << "insert into log select 'p' as \"x;y\"; insert into log values('q')"
            << true << QStringList{"p", "q"};
        QTest::newRow("; inside comments")
            << "msaccess"
            << "-- first; no statement\ninsert into log values('c'); /* a; b */ "
               "insert into log values('d'); -- last;"
            << true << QStringList{"c", "d"};
        QTest::newRow("empty pieces") << "msaccess" << ";; \n ;insert into log values('e');;"
                                      << true << QStringList{"e"};
        // The trigger's own semicolon stays inside its body; inserting h then fires it, so log
        // reads h followed by h2.
        QTest::newRow("trigger body")
            << "msaccess"
            << "create trigger t after insert on log when new.v='h' "
               "begin insert into log values('h2'); end; insert into log values('h');"
            << true << QStringList{"h", "h2"};
        // The insert into the missing table fails, yet g is still written after it, and the result
        // is false.
        QTest::newRow("failure goes on")
            << "msaccess"
            << "insert into log values('f'); insert into nowhere values(1); "
               "insert into log values('g')"
            << false << QStringList{"f", "g"};
        QTest::newRow("empty script") << "msaccess" << "" << false << QStringList();
        // clang-format on

        QString longScript;
        QStringList longRows;
        // A thousand statements whose values themselves end in a semicolon, over 30000 characters
        // in all, must come back row for row in order.
        for (int i = 0; i < 1000; ++i) {
            longRows.append(QStringLiteral("row %1;").arg(i));
            longScript += QStringLiteral("insert into log values('row %1;');\n").arg(i);
        }
        QVERIFY(longScript.size() > 30000);
        QTest::newRow("long script") << "msaccess" << longScript << true << longRows;

        // clang-format off
        QTest::newRow("other engine: whole text at once")
            << "mssql" << "insert into log values('a;b')" << true << QStringList{"a;b"};
        QTest::newRow("engine without statements")
            << "firebird" << "insert into log values('a');" << false << QStringList();
        // clang-format on
    }
    void script()
    {
        QFETCH(QString, engine);
        QFETCH(QString, script);
        QFETCH(bool, result);
        QFETCH(QStringList, rows);
        m_db->engine = engine;
        QCOMPARE(m_db->SCRIPT(script), result);
        QCOMPARE(logRows(), rows);
    }

    // ---- scalar reads ----

    void doubles_data()
    {
        // Double returns 0 for a null, including a sum over no rows, and -1 when no row comes back
        // or the statement is empty; text with a leading blank still converts, as ' 4.25' gives
        // 4.25.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<TVals>("vals");
        QTest::addColumn<double>("expected");
        // clang-format off
        QTest::newRow("real") << "select 2.5" << TVals() << 2.5;
        QTest::newRow("integer") << "select 3" << TVals() << 3.0;
        QTest::newRow("numeric text") << "select ' 4.25'" << TVals() << 4.25;
        QTest::newRow("null") << "select null" << TVals() << 0.0;
        QTest::newRow("no row") << "select 1 where 0" << TVals() << -1.0;
        QTest::newRow("empty statement") << "" << TVals() << -1.0;
        QTest::newRow("bound value") << "select ?*2" << TVals{1.5} << 3.0;
        QTest::newRow("sum over no rows") << "select sum(x) from probe where 0" << TVals() << 0.0;
        // clang-format on
    }
    void doubles()
    {
        QFETCH(QString, sql);
        QFETCH(TVals, vals);
        QFETCH(double, expected);
        QCOMPARE(m_db->Double(sql, vals), expected);
    }

    void dateTimes_data()
    {
        // DateTime reads numbers as days counted from 1899-12-30, so 1.5 gives 1899-12-31 at noon;
        // a null gives day 0, 1899-12-30, and no row or empty text gives -1, one day earlier,
        // matching Double's no-row value.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QDateTime>("expected");
        // clang-format off
        QTest::newRow("stored text") << "select stamp from \"odd \"\"name\"\"\" where nid=7"
                                     << QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30));
        QTest::newRow("null") << "select stamp from \"odd \"\"name\"\"\" where nid=8"
                              << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("no row") << "select stamp from \"odd \"\"name\"\"\" where nid=0"
                                << QDateTime(QDate(1899, 12, 29), QTime(0, 0));
        QTest::newRow("empty statement") << "" << QDateTime(QDate(1899, 12, 29), QTime(0, 0));
        QTest::newRow("day count") << "select 1.5" << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
        // clang-format on
    }
    void dateTimes()
    {
        QFETCH(QString, sql);
        QFETCH(QDateTime, expected);
        QCOMPARE(m_db->DateTime(sql), expected);
    }

    void unconvertibleValuesRaise()
    {
        // Text that is neither a number nor a date raises EDatabaseError rather than returning a
        // fallback value.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db->Double(QStringLiteral("select 'abc'")));
        QVERIFY_THROWS_EXCEPTION(
            EDatabaseError,
            m_db->DateTime(QStringLiteral("select stamp from \"odd \"\"name\"\"\" where nid=9")));
    }

    void strs()
    {
        // The list starts with a stale entry to show Strs replaces its contents instead of
        // appending; the bound 6 picks nids 7, 8 and 9, and the null order of nid 9 comes back
        // empty.
        QStringList strings{QStringLiteral("stale")};
        m_db->Strs(
            QStringLiteral("select \"order\" from \"odd \"\"name\"\"\" where nid>? order by nid"),
            strings, {6});
        QCOMPARE(strings, (QStringList{"O'Brien \"Bob\"; --", "plain", ""}));
        // An empty result leaves the list empty.
        m_db->Strs(QStringLiteral("select v from log"), strings);
        QCOMPARE(strings, QStringList());
    }

    void ids_data()
    {
        // ID returns idColumn from the row whose keyColumn equals value, or -1 when no row
        // matches, and sID gives the same number as text. In probe the row with id 3 has x 0, so
        // the text key 3 finds 0, distinct from -1.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("idColumn");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        const QString odd = QStringLiteral("odd \"name\"");
        // clang-format off
        QTest::newRow("value with quotes") << odd << "nid" << "order" << "O'Brien \"Bob\"; --" << 7;
        QTest::newRow("plain value") << odd << "nid" << "order" << "plain" << 8;
        QTest::newRow("no such row") << odd << "nid" << "order" << "absent" << -1;
        // The value is compared as data, so the quotes inside it match nothing and widen nothing.
        QTest::newRow("value that tries to widen") << odd << "nid" << "order" << "x' or '1'='1"
                                                   << -1;
        QTest::newRow("number as text key") << "probe" << "x" << "id" << "3" << 0;
        // clang-format on
    }
    void ids()
    {
        QFETCH(QString, table);
        QFETCH(QString, idColumn);
        QFETCH(QString, keyColumn);
        QFETCH(QString, value);
        QFETCH(int, expected);
        QCOMPARE(m_db->ID(table, idColumn, keyColumn, value), expected);
        QCOMPARE(m_db->sID(table, idColumn, keyColumn, value), QString::number(expected));
    }

    // Names pasted as they are would widen the match here; as identifiers they raise or find
    // no row.
    void idNamesAreIdentifiers_data()
    {
        QTest::addColumn<QString>("idColumn");
        QTest::addColumn<QString>("keyColumn");
        // clang-format off
        QTest::newRow("key column") << "id" << "1 or id";
        QTest::newRow("id column") << "(select count(*) from probe)" << "id";
        // clang-format on
    }
    void idNamesAreIdentifiers()
    {
        QFETCH(QString, idColumn);
        QFETCH(QString, keyColumn);
        // Either an EDatabaseError or a -1 result passes; any id found would mean the names were
        // pasted into the statement.
        int found = -1;
        try {
            found = m_db->ID(QStringLiteral("probe"), idColumn, keyColumn, QStringLiteral("1"));
        } catch (const EDatabaseError &) {
        }
        QCOMPARE(found, -1);
    }

    // ---- text helpers and field factories ----

    void textHelpers()
    {
        // iifisnull wraps the sum in coalesce, so no rows give 0 instead of null; over all of
        // probe, x sums 1+1+0 to 2.
        const QString sum = TpDB::iifisnull(QStringLiteral("x"));
        QCOMPARE(sum, QStringLiteral("coalesce(sum(x),0)"));
        QCOMPARE(m_db->Str(QStringLiteral("select ") + sum + QStringLiteral(" from probe where 0")),
                 QStringLiteral("0"));
        QCOMPARE(m_db->Str(QStringLiteral("select ") + sum + QStringLiteral(" from probe")),
                 QStringLiteral("2"));
        // createTable quotes the name and leaves the column list out of its text.
        QCOMPARE(TpDB::createTable(QStringLiteral("t"), {QStringLiteral("ignored")}),
                 QStringLiteral("create table \"t\"();"));
    }

    void fieldsByName_data()
    {
        // GetFieldS matches kind names exactly, case included; a leading blank, unknown or
        // unlisted kinds and empty text give no field.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className"); // empty: none
        // clang-format off
        QTest::newRow("ftString") << "ftString" << "TStringField";
        QTest::newRow("ftAutoInc") << "ftAutoInc" << "TAutoIncField";
        QTest::newRow("ftTimeStamp") << "ftTimeStamp" << "TSQLTimeStampField";
        QTest::newRow("lower case") << "ftstring" << "";
        QTest::newRow("upper case") << "FTSTRING" << "";
        QTest::newRow("leading blank") << " ftString" << "";
        QTest::newRow("kind without class") << "ftUnknown" << "";
        QTest::newRow("kind not listed") << "ftVariant" << "";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void fieldsByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        const auto field = TpDB::GetFieldS(name);
        QCOMPARE(field ? field->className : QString(), className);
    }

    void fieldsByKind()
    {
        // ftUnknown has no field; each kind from ftString to ftTimeStamp, in enum order, has one
        // whose kind matches and whose class name starts with T.
        QVERIFY(!TpDB::GetField(ftUnknown));
        for (int k = ftString; k <= ftTimeStamp; ++k) {
            const auto field = TpDB::GetField(static_cast<TFieldType>(k));
            QVERIFY(field);
            QCOMPARE(int(field->kind), k);
            QVERIFY(field->className.startsWith(QLatin1Char('T')));
        }
        QCOMPARE(TpDB::GetField(ftMemo)->className, QStringLiteral("TMemoField"));
    }

    // ---- schema helpers ----

    void existsOTouchesNothing_data()
    {
        // For these engine and object type pairs existsO answers false without touching the
        // connection.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("typeO");
        // clang-format off
        QTest::newRow("table on firebird") << "firebird" << "table";
        QTest::newRow("trigger on firebird") << "firebird" << "trigger";
        QTest::newRow("table on msaccess") << "msaccess" << "table";
        QTest::newRow("trigger on msaccess") << "msaccess" << "trigger";
        QTest::newRow("view on mssql") << "mssql" << "view";
        // clang-format on
    }
    void existsOTouchesNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typeO);
        // A connection to a missing file raises on any use: none may happen.
        TpDB db;
        db.engine = engine;
        // The connection is made by hand rather than through tryToConnect and never opened, so
        // isOpen stays false unless existsO used it.
        db.Connection =
            std::make_shared<TConnection>(m_dir.filePath(QStringLiteral("missing.mdb")));
        QCOMPARE(db.existsO(typeO, QStringLiteral("log_BI0"), QStringLiteral("log")), false);
        QVERIFY(!db.Connection->isOpen());
    }

    void triggers()
    {
        const QString count =
            QStringLiteral("select count(*) from sqlite_master where type='trigger'");
        // The numbering trigger is written for another engine: here it creates nothing.
        m_db->createTriggerGen(QStringLiteral("log"), QStringLiteral("v"));
        QCOMPARE(m_db->Int(count), 0);

        // createTrigger returns true when its statement runs, adding one trigger; invalid trigger
        // text makes it return false without raising.
        QVERIFY(m_db->createTrigger(
            QStringLiteral("log_ai"), QStringLiteral("log"),
            QStringLiteral("create trigger log_ai after insert on log when new.v='m' "
                           "begin insert into log values('n'); end")));
        QCOMPARE(m_db->Int(count), 1);
        QVERIFY(!m_db->createTrigger(QStringLiteral("bad"), QStringLiteral("log"),
                                     QStringLiteral("create trigger nonsense")));

        // Under firebird both trigger helpers leave the file alone: createTrigger reports false,
        // and the count read back under msaccess is still 1.
        m_db->engine = QStringLiteral("firebird");
        m_db->createTriggerGen(QStringLiteral("log"), QStringLiteral("v"));
        QVERIFY(!m_db->createTrigger(QStringLiteral("log_x"), QStringLiteral("log"),
                                     QStringLiteral("create trigger log_x after insert on log "
                                                    "begin select 1; end")));
        QCOMPARE(m_db->Int(QStringLiteral("select 1")), -1); // firebird runs no statement here
        // Back under msaccess, Int reads the real file again.
        m_db->engine = QStringLiteral("msaccess");
        QCOMPARE(m_db->Int(count), 1);
    }
};

QTEST_GUILESS_MAIN(TestQueryHelpers)
#include "tst_queryhelpers.moc"
