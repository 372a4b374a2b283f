#include "BoxAnswers.h"
#include "DamagedDb.h"
#include "IniFile.h"
#include "Lang.h"
#include "OtherFiles.h"
#include "Repair.h"
#include "Settings.h"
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

// Where a file is damaged, for the salvage table.
struct Damage
{
    enum class Place {
        Leaves,    // leaves of tree, by their index in key order (from the end when negative)
        Root,      // the root page of tree
        FirstPage, // page 1
        Overflow,  // the overflow page of tree at index leaves[0]
        Cut,       // the file cut after half of its pages and offset bytes
    };
    Place place = Place::Leaves;
    QString tree;
    QList<int> leaves;
    int offset = 0;
    int length = -1; // to the end of the page
    bool zeroes = false;
    QStringList everyLeafOf = {}; // Leaves: further trees, damaged whole
};

constexpr qint64 LongNote = 61;
constexpr int DataColumn = 14; // of objects
constexpr qint64 DeletedRows = 10;

// Notes 1 to 60 with their pictures, a long note and a setting; notes 7 and 33 to 36 were
// deleted, so that whole pages of old rows lie on the freelist.
QString salvageFixtureSql()
{
    const QString longText = QStringLiteral("The long note. ").repeated(800);
    return DamagedDb::notesWithPicturesSql(60, 10) +
           QStringLiteral("insert into objects (nid_object, cnm_object, nid_typeobj, w, h, l, t, "
                          "cl, st, tm, ty, arch, dtCreate, dtChange, head, tData, data) values "
                          "(%1, 'noname', 1, 220, 180, 40, 40, 1, -1, 0, 1, 1, "
                          "'2024-05-01 10:00:00', '2024-05-02 10:00:00', 'The long note.', "
                          "'%2', cast('{\\rtf1\\ansi %2\\par}' as blob));")
               .arg(LongNote)
               .arg(longText) +
           QStringLiteral("insert into params (cName, cValue) values ('cbLang', 'English');"
                          "delete from objects where nid_object in (7, 33, 34, 35, 36);"
                          "delete from pictures where nid_object in (7, 33, 34, 35, 36);");
}

// Every setting has its row after a repair: the ones the damage took come back with their
// defaults, under keys never given before. Checks that, and leaves in *after only the rows that
// were brought back.
void takeDefaultSettings(QMap<qint64, QVariantList> *after,
                         const QMap<qint64, QVariantList> &before)
{
    constexpr int Name = 1;
    constexpr int Value = 2;
    QMap<QString, int> names;
    for (auto row = after->begin(); row != after->end();) {
        const QString name = row.value().at(Name).toString().toLower();
        ++names[name];
        if (before.contains(row.key())) {
            ++row;
            continue;
        }
        const std::optional<Settings::Key> key = Settings::keyOf(row.value().at(Name).toString());
        QVERIFY2(key, qPrintable(name));
        QCOMPARE(row.value().at(Value).toString(),
                 QLatin1String(Settings::entry(*key).defaultValue));
        QVERIFY(row.key() > before.lastKey());
        row = after->erase(row);
    }
    for (const Settings::Entry &e : Settings::table())
        QVERIFY2(names.value(QString::fromLatin1(e.name).toLower()) == 1, e.name);
}

// How a row brought back compares with the row before the damage.
enum class Cut { Same, InPart, Different };
Cut compareRow(const QVariantList &after, const QVariantList &before)
{
    if (after.size() != before.size())
        return Cut::Different;
    Cut cut = Cut::Same;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (after.at(i) == before.at(i))
            continue;
        // What could not be read is missing from the end of a value, or the value is.
        const bool first = after.at(i).isNull() ||
                           (after.at(i).typeId() == before.at(i).typeId() &&
                            (after.at(i).typeId() == QMetaType::QByteArray
                                 ? before.at(i).toByteArray().startsWith(after.at(i).toByteArray())
                                 : before.at(i).toString().startsWith(after.at(i).toString())));
        if (!first)
            return Cut::Different;
        cut = Cut::InPart;
    }
    return cut;
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestRepair : public QObject
{
    Q_OBJECT
private slots:
    // ---- a sound file is compacted; a hopeless one, and one that is no notes file of the
    // program, sound or damaged, are left alone ----

    void repair_data()
    {
        QTest::addColumn<QString>("folderName");
        // "healthy", "stale copy", "not a database", "random bytes", "nothing readable",
        // "missing", or one of OtherFiles::kinds()
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("result"); // RepairOutcome::Result
        const int compacted = RepairOutcome::Compacted;
        const int notRepaired = RepairOutcome::NotRepaired;
        const int notNotes = RepairOutcome::NotNotesFile;
        // clang-format off
        QTest::newRow("healthy") << "plain" << "healthy" << compacted;
        QTest::newRow("stale copy") << "plain" << "stale copy" << compacted;
        QTest::newRow("space and apostrophe") << "it's a folder" << "healthy" << compacted;
        QTest::newRow("not a database") << "plain" << "not a database" << notNotes;
        QTest::newRow("random bytes") << "plain" << "random bytes" << notNotes;
        QTest::newRow("nothing readable") << "plain" << "nothing readable" << notRepaired;
        QTest::newRow("missing") << "plain" << "missing" << notRepaired;
        // clang-format on
        for (const QString &other : OtherFiles::kinds())
            QTest::addRow("no notes file: %s", qPrintable(other)) << "plain" << other << notNotes;
    }
    void repair()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, fixture);
        QFETCH(int, result);
        const bool repaired = result == RepairOutcome::Compacted;
        QTemporaryDir temp;
        const QString folder = temp.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        const QString database = QDir(folder).filePath(QStringLiteral("tackly.mdb"));
        const QString copy = QDir(folder).filePath(QStringLiteral("tackly_repaired.mdb"));

        if (OtherFiles::kinds().contains(fixture)) {
            OtherFiles::write(database, fixture);
        } else if (fixture == QLatin1String("not a database")) {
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
        } else if (fixture == QLatin1String("healthy") || fixture == QLatin1String("stale copy")) {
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
        QCOMPARE(int(outcome.result), result);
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

    // 60 notes with a picture each, a long note, settings; five notes deleted, so that the file
    // holds old copies of them on its freelist. The file is damaged as disks, crashes and copies
    // damage files; every row on a page that survived comes back with its key and its values,
    // no deleted row comes back, and the count of rows that could not be read is true.
    void salvage_data()
    {
        QTest::addColumn<Damage>("damage");
        using P = Damage::Place;
        const int mid = 14; // a leaf in the middle of a tree of 30
        // clang-format off
        QTest::newRow("garbage at offset 8 of a leaf of notes") << Damage{P::Leaves, "objects", {mid}, 8, 600};
        QTest::newRow("garbage at offset 100 of a leaf of notes") << Damage{P::Leaves, "objects", {mid}, 100, 600};
        QTest::newRow("garbage on three leaves of notes") << Damage{P::Leaves, "objects", {2, mid, -2}, 8, 600};
        QTest::newRow("two leaves of notes, sound ones between") << Damage{P::Leaves, "objects", {3, 7}, 0, -1};
        QTest::newRow("a leaf of notes zeroed") << Damage{P::Leaves, "objects", {mid}, 0, -1, true};
        QTest::newRow("the first leaf of notes") << Damage{P::Leaves, "objects", {0}, 0, -1};
        QTest::newRow("the last leaf of notes") << Damage{P::Leaves, "objects", {-1}, 0, -1};
        QTest::newRow("garbage over the cell pointers of the notes' root") << Damage{P::Root, "objects", {}, 12, 120};
        QTest::newRow("the notes' root zeroed") << Damage{P::Root, "objects", {}, 0, -1, true};
        QTest::newRow("page 1 after the file header") << Damage{P::FirstPage, "", {}, 100, 600};
        QTest::newRow("the file header") << Damage{P::FirstPage, "", {}, 0, 100};
        QTest::newRow("the file cut in half at a page boundary") << Damage{P::Cut, "", {}, 0, 0};
        QTest::newRow("the file cut in the middle of a page") << Damage{P::Cut, "", {}, 1500, 0};
        QTest::newRow("a leaf of pictures") << Damage{P::Leaves, "pictures", {mid}, 0, -1};
        QTest::newRow("the index of pictures") << Damage{P::Leaves, "pictures_by_object", {0}, 0, -1};
        QTest::newRow("the first overflow page of a picture") << Damage{P::Overflow, "pictures", {0}, 0, -1};
        QTest::newRow("the second overflow page of a long note") << Damage{P::Overflow, "objects", {1}, 0, -1};
        QTest::newRow("the settings") << Damage{P::Leaves, "params", {0}, 0, -1};
        QTest::newRow("the highest keys and the last leaves of notes") << Damage{P::Leaves, "objects", {-2, -1}, 0, -1, false, {"sqlite_sequence"}};
        // clang-format on
    }
    void salvage()
    {
        QFETCH(Damage, damage);
        QTemporaryDir folder;
        QTemporaryDir soundFolder;
        const QString database = TestDb::makeDatabase(folder.path(), salvageFixtureSql());
        const QString sound = soundFolder.filePath(QStringLiteral("sound.mdb"));
        QVERIFY(QFile::copy(database, sound));
        const QStringList tables{"objects", "pictures", "params"};

        // Which pages the damage takes, and which rows lie on the leaves it leaves alone.
        const int pageSize = DamagedDb::pageSize(database);
        const qint64 pages = QFileInfo(database).size() / pageSize;
        QSet<int> lostPages;
        QSet<qint64> cutRows; // rows that can only come back in part
        const auto span = [&](int page) {
            const int length = damage.length < 0 ? pageSize - damage.offset : damage.length;
            return damage.zeroes ? QByteArray(length, '\0')
                                 : DamagedDb::garbage(length, quint32(page));
        };
        switch (damage.place) {
        case Damage::Place::Leaves: {
            QList<int> pages;
            const QList<DamagedDb::Leaf> leaves = DamagedDb::leaves(database, damage.tree);
            for (int index : damage.leaves)
                pages.append(leaves.at(index < 0 ? leaves.size() + index : index).page);
            for (const QString &tree : damage.everyLeafOf) {
                for (const DamagedDb::Leaf &leaf : DamagedDb::leaves(database, tree))
                    pages.append(leaf.page);
            }
            for (int page : std::as_const(pages)) {
                const QByteArray bytes = span(page);
                // Damage that ends before the page's first cell leaves every cell to be found.
                if (damage.offset + bytes.size() > DamagedDb::cellContentStart(database, page))
                    lostPages.insert(page);
                DamagedDb::overwrite(database, page, damage.offset, bytes);
            }
            break;
        }
        case Damage::Place::Root: {
            const int page = DamagedDb::rootPage(database, damage.tree);
            DamagedDb::overwrite(database, page, damage.offset, span(page));
            break;
        }
        case Damage::Place::FirstPage:
            DamagedDb::overwrite(database, 1, damage.offset, span(1));
            break;
        case Damage::Place::Overflow: {
            const int page = DamagedDb::overflowPages(database, damage.tree).at(damage.leaves[0]);
            DamagedDb::overwrite(database, page, damage.offset, span(page));
            cutRows.insert(damage.tree == QLatin1String("objects") ? LongNote
                                                                   : DamagedDb::BigPicture);
            break;
        }
        case Damage::Place::Cut: {
            const qint64 kept = pages / 2 * pageSize + damage.offset;
            DamagedDb::cut(database, kept);
            for (int page = int(kept / pageSize) + 1; page <= pages; ++page)
                lostPages.insert(page);
            break;
        }
        }
        QVERIFY(column(database, "pragma integrity_check") != QStringList{"ok"});
        const QByteArray damagedBytes = fileHash(database);

        const RepairOutcome outcome = repairDatabase(folder.path(), RepairTime);
        QVERIFY2(outcome.result == RepairOutcome::Salvaged, qPrintable(outcome.error));
        QCOMPARE(column(database, "pragma integrity_check"), QStringList{"ok"});
        // The damaged file lies beside the new one, as it was.
        QCOMPARE(outcome.damagedCopy, folder.filePath(keptName()));
        QCOMPARE(filesIn(folder.path()), QStringList({"tackly.mdb", keptName()}));
        QCOMPARE(fileHash(outcome.damagedCopy), damagedBytes);

        qint64 lost = 0;
        qint64 inPart = 0;
        for (const QString &table : tables) {
            const QMap<qint64, QVariantList> before = DamagedDb::rows(sound, table);
            QMap<qint64, QVariantList> after = DamagedDb::rows(database, table);
            if (table == QLatin1String("params"))
                takeDefaultSettings(&after, before);
            QSet<qint64> surviving;
            for (const DamagedDb::Leaf &leaf : DamagedDb::leaves(sound, table)) {
                if (!lostPages.contains(leaf.page))
                    surviving.unite(QSet<qint64>(leaf.keys.begin(), leaf.keys.end()));
            }
            for (qint64 key : std::as_const(surviving))
                QVERIFY2(after.contains(key), qPrintable(table + QString::number(key)));
            for (auto row = after.begin(); row != after.end(); ++row) {
                // No deleted row comes back, and no row is made up.
                QVERIFY2(before.contains(row.key()),
                         qPrintable(table + QString::number(row.key())));
                const Cut cut = compareRow(row.value(), before.value(row.key()));
                QVERIFY2(cut != Cut::Different, qPrintable(table + QString::number(row.key())));
                if (cut == Cut::InPart) {
                    ++inPart;
                    QVERIFY(damage.place == Damage::Place::Cut || cutRows.contains(row.key()));
                }
            }
            if (table == QLatin1String("objects")) {
                QCOMPARE(outcome.salvaged.notes, after.size());
                // A note cut short keeps a first part of its text.
                if (cutRows.contains(LongNote))
                    QVERIFY(!after.value(LongNote).at(DataColumn).toByteArray().isEmpty());
            }
            lost += before.size() - after.size();
        }
        QCOMPARE(outcome.salvaged.rowsInPart, inPart);
        QVERIFY(inPart >= cutRows.size());
        // The count is the truth, or a bound; while the file tells the highest keys given, only
        // deleted rows can make the bound larger.
        const bool keysKept = !lostPages.contains(
            DamagedDb::leaves(sound, QStringLiteral("sqlite_sequence"))[0].page);
        QVERIFY2(outcome.salvaged.lostRows >= lost,
                 qPrintable(QStringLiteral("%1 < %2").arg(outcome.salvaged.lostRows).arg(lost)));
        QVERIFY2(outcome.salvaged.lostRows <= lost + DeletedRows || !keysKept,
                 qPrintable(QStringLiteral("%1 > %2").arg(outcome.salvaged.lostRows).arg(lost)));
        if (outcome.salvaged.lostExact)
            QCOMPARE(outcome.salvaged.lostRows, lost);

        // The keys of lost notes are never given again, as far as the file still tells them: a
        // new note never takes up the pictures of a lost one.
        TestDb::connectGlobalDb(database);
        const auto closeDb = qScopeGuard([] {
            delete pDB;
            pDB = nullptr;
        });
        const int pictured = pDB->Int(QStringLiteral("select max(nid_object) from pictures"));
        QVERIFY(pDB->CMD(QStringLiteral("insert into objects (cnm_object) values ('next')")));
        const int next = pDB->Int(QStringLiteral("select max(nid_object) from objects"));
        QVERIFY(next > pictured);
        if (keysKept)
            QCOMPARE(next, LongNote + 1);
    }

    // The restarted program says what happened in one message, and whether the count of rows
    // lost is exact or a bound.
    void report_data()
    {
        QTest::addColumn<bool>("exact");
        QTest::addColumn<qint64>("inPart");
        QTest::addColumn<QString>("counts");
        QTest::newRow("at most") << false << qint64(0)
                                 << "Notes recovered: 47\n"
                                    "Rows that could not be read, at most: 3\n";
        QTest::newRow("exact") << true << qint64(0)
                               << "Notes recovered: 47\n"
                                  "Rows that could not be read: 3\n";
        QTest::newRow("some in part") << true << qint64(2)
                                      << "Notes recovered: 47\n"
                                         "Rows of which only a first part could be read: 2\n"
                                         "Rows that could not be read: 3\n";
    }
    void report()
    {
        QFETCH(bool, exact);
        QFETCH(qint64, inPart);
        QFETCH(QString, counts);
        RepairOutcome outcome;
        outcome.result = RepairOutcome::Salvaged;
        outcome.salvaged.notes = 47;
        outcome.salvaged.rows = 98;
        outcome.salvaged.rowsInPart = inPart;
        outcome.salvaged.lostRows = 3;
        outcome.salvaged.lostExact = exact;
        outcome.damagedCopy = QStringLiteral("/opt/tackly/") + keptName();
        BoxAnswers boxes;
        QList<QMessageBox::Icon> icons;
        boxes.next([&](QDialog &box) {
            auto *message = qobject_cast<QMessageBox *>(&box);
            QVERIFY(message);
            icons.append(message->icon());
            BoxAnswers::pressButton(box, 0);
        });

        // A language file without the texts: the program's own.
        iniLang.reset();
        showRepairReport(outcome);
        const QStringList texts = boxes.texts();
        QCOMPARE(texts,
                 QStringList{"The database was damaged. The program has repaired it.\n\n" + counts +
                             "\nThe damaged file was kept as:\n"
                             "/opt/tackly/tackly.mdb.damaged-20240501-123005"});
        QCOMPARE(icons, QList<QMessageBox::Icon>{QMessageBox::Information});

        // Each delivered language has them: no line of the program's own texts is left.
        QStringList ownTexts = texts.constFirst().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ownTexts.removeLast(); // the file's path
        for (QString &line : ownTexts)
            line = line.section(QLatin1Char(':'), 0, 0);
        for (const QString &file : QDir(TestDb::sourceDir() + QStringLiteral("/data/lang"))
                                       .entryList({QStringLiteral("*.lng")})) {
            iniLang = std::make_unique<IniFile>(TestDb::sourceDir() +
                                                QStringLiteral("/data/lang/") + file);
            const QString text = repairReport(outcome);
            QVERIFY2(!text.contains(QLatin1Char('#')), qPrintable(file));
            for (const QString &own : std::as_const(ownTexts))
                QVERIFY2(!text.contains(own) || file == QLatin1String("English.lng"),
                         qPrintable(file + QStringLiteral(": ") + own));
        }
        iniLang.reset();
    }

    // The report of a salvage waits in the program folder until a start has shown it, and is
    // shown once: whether it is this start's or that of a repair a termination ended first.
    void reportIsShownOnce_data()
    {
        QTest::addColumn<bool>("waited");
        QTest::newRow("this start's repair") << false;
        QTest::newRow("an earlier start's repair") << true;
    }
    void reportIsShownOnce()
    {
        QFETCH(bool, waited);
        QTemporaryDir temp;
        RepairOutcome outcome;
        outcome.result = RepairOutcome::Salvaged;
        outcome.salvaged.notes = 12;
        outcome.salvaged.rows = 40;
        outcome.salvaged.rowsInPart = 1;
        outcome.salvaged.lostRows = 7;
        outcome.salvaged.lostExact = false;
        outcome.damagedCopy = temp.filePath(keptName());
        QVERIFY(keepRepairReport(temp.path(), outcome));
        BoxAnswers boxes;
        boxes.next(BoxAnswers::press(0));
        iniLang.reset();
        showRepairReportOnce(temp.path(), waited ? std::nullopt : std::optional(outcome));
        showRepairReportOnce(temp.path());
        QCOMPARE(boxes.texts(), QStringList{repairReport(outcome)});
        QCOMPARE(filesIn(temp.path()), QStringList{});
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
