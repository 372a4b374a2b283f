#include "Boxes.h"
#include "DamagedDb.h"
#include "IniFile.h"
#include "Lang.h"
#include "Repair.h"
#include "SingleInstance.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

constexpr int Notes = 50;
const QDateTime RepairTime(QDate(2024, 5, 1), QTime(12, 30, 5));

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The first column of every row of sql on the database file at path, as text; the engine's
// error instead when the statement fails.
QStringList column(const QString &path, const char *sql)
{
    QStringList values;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    }
    if (rc != SQLITE_DONE)
        values = QStringList{QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

// The files of a folder, by name.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QString keptName()
{
    return QStringLiteral("tackly.mdb.damaged-20240501-123005");
}

} // namespace

class TestRepair : public QObject
{
    Q_OBJECT
private slots:
    // ---- a sound file is compacted, a hopeless one left alone ----

    void repair_data()
    {
        QTest::addColumn<QString>("folderName");
        // "healthy", "stale copy", "not a database", "random bytes", "nothing readable" or
        // "missing"
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("repaired");
        // clang-format off
        QTest::newRow("healthy") << "plain" << "healthy" << true;
        QTest::newRow("stale copy") << "plain" << "stale copy" << true;
        QTest::newRow("space and apostrophe") << "it's a folder" << "healthy" << true;
        QTest::newRow("not a database") << "plain" << "not a database" << false;
        QTest::newRow("random bytes") << "plain" << "random bytes" << false;
        QTest::newRow("nothing readable") << "plain" << "nothing readable" << false;
        QTest::newRow("missing") << "plain" << "missing" << false;
        // clang-format on
    }
    void repair()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, fixture);
        QFETCH(bool, repaired);
        QTemporaryDir temp;
        const QString folder = temp.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        const QString database = QDir(folder).filePath(QStringLiteral("tackly.mdb"));
        const QString copy = QDir(folder).filePath(QStringLiteral("tackly_repaired.mdb"));

        if (fixture == QLatin1String("not a database")) {
            writeFile(database, QByteArray(8192, 'n'));
        } else if (fixture == QLatin1String("random bytes")) {
            QRandomGenerator random(19);
            QByteArray bytes(65536, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            writeFile(database, bytes);
        } else if (fixture == QLatin1String("nothing readable")) {
            // The table list is there, every table's pages are not.
            TestDb::makeDatabase(folder, DamagedDb::notesWithPicturesSql(10, 10));
            const int pages = int(QFileInfo(database).size() / 4096);
            for (int page = 2; page <= pages; ++page)
                DamagedDb::damagePage(database, page);
        } else if (fixture != QLatin1String("missing")) {
            // Rows 1 to 50, the last 45 deleted: compaction must keep the key sequence.
            QString sql;
            for (int i = 1; i <= 50; ++i)
                sql += QStringLiteral("insert into objects (cnm_object, data) "
                                      "values ('n%1', zeroblob(20000));")
                           .arg(i);
            sql += QStringLiteral("delete from objects where nid_object > 5;");
            TestDb::makeDatabase(folder, sql);
        }
        if (fixture == QLatin1String("stale copy"))
            writeFile(copy, "left over from an earlier run");
        const QByteArray before = fileHash(database);
        const qint64 sizeBefore = QFileInfo(database).size();

        const RepairOutcome outcome = repairDatabase(folder, RepairTime);
        QCOMPARE(outcome.result, repaired ? RepairOutcome::Compacted : RepairOutcome::NotRepaired);
        QVERIFY2(!QFile::exists(copy), "no copy is left behind");
        if (!repaired) {
            QVERIFY(!outcome.error.isEmpty());
            QCOMPARE(fileHash(database), before); // the original is left untouched
            QCOMPARE(filesIn(folder), fixture == QLatin1String("missing")
                                          ? QStringList{}
                                          : QStringList{"tackly.mdb"});
            return;
        }
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(filesIn(folder), QStringList{"tackly.mdb"});
        QVERIFY(QFileInfo(database).size() < sizeBefore);
        TestDb::connectGlobalDb(database);
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 5);
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (cnm_object) values ('next')")));
        QCOMPARE(pDB->Int(QStringLiteral("select max(nid_object) from objects")), 51);
        delete pDB;
        pDB = nullptr;
    }

    // ---- a damaged file is salvaged ----

    // 50 notes with a picture each; one leaf page of a table or an index is damaged. Every row
    // on the other pages comes back with its key, the damaged file is kept as it was.
    void salvage_data()
    {
        QTest::addColumn<QString>("tree");
        // "first", "middle" or "last" of the tree's leaves, or "overflow": the first page of the
        // first picture too big for its leaf
        QTest::addColumn<QString>("leaf");
        QTest::newRow("notes, a middle page") << "objects"
                                              << "middle";
        QTest::newRow("notes, the first page") << "objects"
                                               << "first";
        QTest::newRow("notes, the last page") << "objects"
                                              << "last";
        QTest::newRow("pictures, a middle page") << "pictures"
                                                 << "middle";
        QTest::newRow("the index of pictures") << "pictures_by_object"
                                               << "first";
        QTest::newRow("a picture too big for its page") << "pictures"
                                                        << "overflow";
    }
    void salvage()
    {
        QFETCH(QString, tree);
        QFETCH(QString, leaf);
        QTemporaryDir folder;
        const QString database =
            TestDb::makeDatabase(folder.path(), DamagedDb::notesWithPicturesSql(Notes, 10) +
                                                    QStringLiteral("insert into params (cName, "
                                                                   "cValue) values ('cbLang', "
                                                                   "'English');"));
        const QList<DamagedDb::Leaf> leaves = DamagedDb::leaves(database, tree);
        QVERIFY(!leaves.isEmpty());
        DamagedDb::Leaf damaged = leaf == QLatin1String("first")  ? leaves.first()
                                  : leaf == QLatin1String("last") ? leaves.last()
                                                                  : leaves.at(leaves.size() / 2);
        if (leaf == QLatin1String("overflow"))
            damaged = {DamagedDb::overflowPages(database, tree).value(0), {DamagedDb::BigPicture}};
        DamagedDb::damagePage(database, damaged.page);
        QVERIFY(column(database, "pragma integrity_check") != QStringList{"ok"});
        const QByteArray damagedBytes = fileHash(database);

        const RepairOutcome outcome = repairDatabase(folder.path(), RepairTime);
        QVERIFY2(outcome.result == RepairOutcome::Salvaged, qPrintable(outcome.error));
        QStringList notes, pictures;
        for (int key = 1; key <= Notes; ++key) {
            if (tree != QLatin1String("objects") || !damaged.keys.contains(key))
                notes.append(QString::number(key));
            if (tree != QLatin1String("pictures") || !damaged.keys.contains(key))
                pictures.append(QString::number(key));
        }
        QCOMPARE(outcome.salvaged.notes, notes.size());
        QCOMPARE(outcome.salvaged.rows, notes.size() + pictures.size() + 1);
        QCOMPARE(outcome.salvaged.lostRows, 2 * Notes - notes.size() - pictures.size());

        // The damaged file lies beside the new one, as it was.
        QCOMPARE(outcome.damagedCopy, folder.filePath(keptName()));
        QCOMPARE(filesIn(folder.path()), QStringList({"tackly.mdb", keptName()}));
        QCOMPARE(fileHash(outcome.damagedCopy), damagedBytes);

        QCOMPARE(column(database, "pragma integrity_check"), QStringList{"ok"});
        QCOMPARE(column(database, "select nid_object from objects order by 1"), notes);
        QCOMPARE(column(database, "select nid_picture from pictures order by 1"), pictures);
        // Each note keeps its text and its picture, and the settings are there.
        TestDb::connectGlobalDb(database);
        const auto closeDb = qScopeGuard([] {
            delete pDB;
            pDB = nullptr;
        });
        for (const QString &key : std::as_const(pictures)) {
            const auto ds = pDB->QRY(QStringLiteral("select nid_object, picture from pictures "
                                                    "where nid_picture=?"),
                                     QString(), {key.toInt()});
            QCOMPARE(ds->FieldByName(QStringLiteral("nid_object")).AsInteger(), key.toInt());
            QCOMPARE(ds->FieldByName(QStringLiteral("picture")).SaveToBytes(),
                     DamagedDb::picture(key.toInt()));
        }
        for (const QString &key : std::as_const(notes))
            QCOMPARE(pDB->Str(QStringLiteral("select head from objects where nid_object=?"),
                              {key.toInt()}),
                     QStringLiteral("Note ") + key);
        QCOMPARE(pDB->Str(QStringLiteral("select cValue from params where cName='cbLang'")),
                 QStringLiteral("English"));
        // The keys of lost notes are never given again: their pictures stay theirs.
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (cnm_object) values ('next')")));
        QCOMPARE(pDB->Int(QStringLiteral("select max(nid_object) from objects")), Notes + 1);
    }

    // The restarted program says what happened in one message.
    void report()
    {
        RepairOutcome outcome;
        outcome.result = RepairOutcome::Salvaged;
        outcome.salvaged.notes = 47;
        outcome.salvaged.rows = 98;
        outcome.salvaged.lostRows = 3;
        outcome.damagedCopy = QStringLiteral("/opt/tackly/") + keptName();
        QStringList texts;
        QList<QMessageBox::Icon> icons;
        Boxes::setAnswerer([&](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            texts.append(box.text());
            icons.append(box.icon());
            return 0;
        });
        const auto screen = qScopeGuard([] { Boxes::setAnswerer(nullptr); });

        // A language file without the texts: the program's own.
        iniLang.reset();
        showRepairReport(outcome);
        QCOMPARE(texts, QStringList{"The database was damaged. The program has repaired it.\n\n"
                                    "Notes recovered: 47\n"
                                    "Rows that could not be read, at most: 3\n\n"
                                    "The damaged file was kept as:\n"
                                    "/opt/tackly/tackly.mdb.damaged-20240501-123005"});
        QCOMPARE(icons, QList<QMessageBox::Icon>{QMessageBox::Information});

        // Each delivered language has them.
        for (const QString &file : QDir(TestDb::sourceDir() + QStringLiteral("/data/lang"))
                                       .entryList({QStringLiteral("*.lng")})) {
            iniLang = std::make_unique<IniFile>(TestDb::sourceDir() +
                                                QStringLiteral("/data/lang/") + file);
            const QString text = repairReport(outcome);
            QVERIFY2(!text.contains(QLatin1Char('#')), qPrintable(file));
            QVERIFY2(!text.contains(QLatin1String("The database was damaged")) ||
                         file == QLatin1String("English.lng"),
                     qPrintable(file));
        }
        iniLang.reset();
    }

    // ---- the repair run of a start ----

    // The database is never swapped under a running instance: while it holds the lock, or runs
    // by the socket alone (without a lock file), nothing happens.
    void liveInstanceIsNotRepairedUnder_data()
    {
        QTest::addColumn<bool>("socketAlone");
        QTest::newRow("instance with the lock") << false;
        QTest::newRow("instance by the socket alone") << true;
    }
    void liveInstanceIsNotRepairedUnder()
    {
        QFETCH(bool, socketAlone);
        QTemporaryDir temp;
        const QString database = TestDb::makeDatabase(
            temp.path(), QStringLiteral("insert into objects (data) values (zeroblob(50000));"
                                        "delete from objects;"));
        const QByteArray before = fileHash(database);
        SingleInstance running(QStringLiteral("Tackly"), temp.path());
        QVERIFY(socketAlone ? running.listenAlone() : running.acquire(0));

        SingleInstance repairing(QStringLiteral("Tackly"), temp.path());
        QCOMPARE(runRepair(repairing, temp.path(), 0, 300).result, RepairOutcome::NotRepaired);
        QCOMPARE(repairing.isPrimary(), socketAlone);
        QCOMPARE(fileHash(database), before);
    }

    void repairHoldsTheLockAfterwards()
    {
        QTemporaryDir temp;
        TestDb::makeDatabase(temp.path());
        SingleInstance repairing(QStringLiteral("Tackly"), temp.path());
        QCOMPARE(runRepair(repairing, temp.path(), 0, 300).result, RepairOutcome::Compacted);
        QVERIFY(repairing.isPrimary());
        SingleInstance later(QStringLiteral("Tackly"), temp.path());
        QVERIFY(!later.acquire(0));
    }
};

QTEST_MAIN(TestRepair)
#include "tst_repair.moc"
