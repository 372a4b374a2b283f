#include "DamagedDb.h"
#include "OtherFiles.h"
#include "RowFinder.h"
#include "Salvage.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace PageFormat;

Q_DECLARE_METATYPE(FileKind)

namespace {

const QStringList Tables{"objects", "pictures", "params"};

void execute(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
        qFatal("%s", message);
}

// Runs sql on the database file at path, made with the program's tables when it is new: page
// size, text encoding and the bytes kept free at the end of each page as given.
void write(const QString &path, const QString &sql, int pageSize = 4096,
           const QString &encoding = QStringLiteral("UTF-8"), int reserved = 0)
{
    const bool made = QFile::exists(path);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (!made) {
        execute(db, QStringLiteral("pragma page_size=%1; pragma encoding='%2';")
                        .arg(pageSize)
                        .arg(encoding));
        if (reserved > 0)
            sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved);
        execute(db, TestDb::schemaSql());
    }
    execute(db, sql);
    sqlite3_close(db);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of the kind named at path: a notes file, sound ("sound") or damaged, or another file
// (one of OtherFiles::kinds(), "random", "text", "empty"); none for "missing".
void makeFile(const QString &path, const QString &file)
{
    if (OtherFiles::kinds().contains(file)) {
        OtherFiles::write(path, file);
        return;
    }
    if (file == QLatin1String("random") || file == QLatin1String("text") ||
        file == QLatin1String("empty")) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        if (file == QLatin1String("random"))
            out.write(DamagedDb::garbage(65536, 7));
        else if (file == QLatin1String("text"))
            out.write(QByteArray("a note, but not in a database\n").repeated(500));
        return;
    }
    if (file == QLatin1String("missing"))
        return;
    write(path, DamagedDb::notesWithPicturesSql(10, 3));
    const QList<DamagedDb::Leaf> leaves = DamagedDb::leaves(path, "objects");
    if (file == QLatin1String("damaged"))
        DamagedDb::damagePage(path, leaves.at(1).page);
    if (file == QLatin1String("tables lost")) {
        for (int page = 2; page <= DamagedDb::pageCount(path); ++page)
            DamagedDb::damagePage(path, page);
    }
    if (file == QLatin1String("header lost"))
        DamagedDb::overwrite(path, 1, 0, QByteArray(100, '\0'));
    if (file == QLatin1String("list in part"))
        DamagedDb::overwrite(path, 1, 100, DamagedDb::garbage(600, 1));
    if (file == QLatin1String("a table missing"))
        write(path, QStringLiteral("drop table pictures;"));
}

QList<TableShape> programShapes()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    execute(db, TestDb::schemaSql());
    const QList<TableShape> shapes = tableShapes(db, Tables);
    sqlite3_close(db);
    return shapes;
}

// The rows found, as DamagedDb::rows gives those SQLite reads (the key column holds the key).
QMap<qint64, QVariantList> asRead(const FoundTable &table, TextEncoding encoding)
{
    QMap<qint64, QVariantList> rows;
    for (auto row = table.rows.begin(); row != table.rows.end(); ++row) {
        QVariantList values;
        for (qsizetype i = 0; i < row->values.size(); ++i) {
            const Value &value = row->values.at(i);
            if (table.shape.columns.at(i) == TableShape::Key)
                values.append(row.key());
            else if (value.kind == Value::Integer)
                values.append(value.integer);
            else if (value.kind == Value::Real)
                values.append(value.real);
            else if (value.kind == Value::Text)
                values.append(QString::fromUtf8(utf8Text(value.bytes, encoding)));
            else if (value.kind == Value::Blob)
                values.append(value.bytes);
            else
                values.append(QVariant());
        }
        rows.insert(row.key(), values);
    }
    return rows;
}

const FoundTable &found(const RowFinder &finder, const QString &name)
{
    for (const FoundTable &table : finder.tables()) {
        if (table.shape.name == name)
            return table;
    }
    qFatal("no table %s", qPrintable(name));
}

// Notes with pictures, one picture that spills over many pages of any size, the values of
// every kind a record holds, settings in two scripts, and keys deleted.
QString soundFixtureSql()
{
    return DamagedDb::notesWithPicturesSql(12, 3) +
           QStringLiteral(
               "insert into objects (nid_object, cnm_object, fontSize, fontColor, fontBold, "
               "fontItalic, fontUnder, fontStrike, w, h, l, t, cl, st, tm, ty, arch, "
               "PictureHeight, fontName, filename, data, head, ShortCuts) values (20, 'noname', "
               "0, 1, -1, 127, 128, -129, 32767, 32768, -8388609, 2147483647, -2147483649, "
               "140737488355327, -140737488355329, 9223372036854775807, -9223372036854775808, "
               "1.5, 'Ёлка ✓ 𝄞', '', x'', 'Ünïcödé', null);"
               "insert into pictures (nid_object, pictureType, picture) values "
               "(20, '.png', randomblob(300000));"
               "insert into params (cName, cValue) values ('cbLang', 'Русский'), ('edW', '220');"
               "delete from objects where nid_object in (3, 4);"
               "delete from pictures where nid_object in (3, 4);");
}

int varintLength(qint64 value)
{
    int length = 1;
    while (length < 9 && (value >>= 7) > 0)
        ++length;
    return length;
}

// Pictures whose payloads lie on both sides of each size at which the part kept on the page
// changes, for pages of usableSize bytes.
QString boundaryRowsSql(int usableSize)
{
    const int most = usableSize - 35;
    QString sql;
    for (int payload : {most - 1, most, most + 1, most + usableSize - 4, most + usableSize - 3}) {
        // A header of five serial types, four of them null; the picture fills the rest.
        for (int typeLength = 1; typeLength <= 3; ++typeLength) {
            const int blob = payload - 5 - typeLength;
            if (varintLength(12 + 2 * qint64(blob)) == typeLength)
                sql += QStringLiteral("insert into pictures (picture) values (randomblob(%1));")
                           .arg(blob);
        }
    }
    return sql;
}

} // namespace

class TestSalvage : public QObject
{
    Q_OBJECT
private slots:
    // On a sound file, the pages read directly give every row SQLite reads, value for value,
    // whatever the file's page size, text encoding and reserved bytes, and also when its
    // header is lost (the page size and the encoding are then found from the pages).
    void soundFile_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<bool>("headerLost");
        QTest::newRow("512 bytes a page") << 512 << "UTF-8" << 0 << false;
        QTest::newRow("1024, UTF-16le") << 1024 << "UTF-16le" << 0 << false;
        QTest::newRow("4096, UTF-16be, 8 reserved") << 4096 << "UTF-16be" << 8 << false;
        QTest::newRow("8192, 32 reserved") << 8192 << "UTF-8" << 32 << false;
        QTest::newRow("65536") << 65536 << "UTF-8" << 0 << false;
        QTest::newRow("1024, header lost") << 1024 << "UTF-8" << 0 << true;
        QTest::newRow("8192, UTF-16le, header lost") << 8192 << "UTF-16le" << 0 << true;
        QTest::newRow("65536, UTF-16be, header lost") << 65536 << "UTF-16be" << 0 << true;
    }
    void soundFile()
    {
        QFETCH(int, pageSize);
        QFETCH(QString, encoding);
        QFETCH(int, reserved);
        QFETCH(bool, headerLost);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sound.mdb"));
        write(path, soundFixtureSql() + boundaryRowsSql(pageSize - reserved), pageSize, encoding,
              reserved);
        QCOMPARE(DamagedDb::pageSize(path), pageSize);
        QMap<QString, QMap<qint64, QVariantList>> expected;
        for (const QString &table : Tables)
            expected.insert(table, DamagedDb::rows(path, table));
        if (headerLost)
            DamagedDb::overwrite(path, 1, 0, QByteArray(100, '\0'));

        const QByteArray bytes = readFile(path);
        const RowFinder finder(bytes, programShapes());
        QCOMPARE(finder.reader().pageSize(), pageSize);
        QCOMPARE(finder.reader().usableSize(), pageSize - reserved);
        QCOMPARE(finder.reader().headerRead(), !headerLost);
        QVERIFY(finder.schemaRead());
        for (const QString &table : Tables) {
            const FoundTable &rows = found(finder, table);
            QCOMPARE(asRead(rows, finder.encoding()), expected.value(table));
            QVERIFY(rows.unread.isEmpty());
            QVERIFY(rows.leftOut.isEmpty());
        }
        QCOMPARE(found(finder, "objects").highestKeyGiven, std::optional<qint64>(20));
        QCOMPARE(found(finder, "pictures").highestKeyGiven,
                 std::optional<qint64>(expected.value("pictures").lastKey()));
        QCOMPARE(expected.value("pictures").size(), 11 + 5);
        QCOMPARE(found(finder, "params").highestKeyGiven, std::optional<qint64>(2));
    }

    // A note found twice: the copy its tree reaches, else the whole one, else the one changed
    // last, wherever the other copies lie (on a page no list names, or on the freelist).
    void copiesOfANote_data()
    {
        // "sound", "page lost" (the note's page zeroed) or "a pointer lost" (the other note's
        // cell pointer on the same page)
        QTest::addColumn<QString>("tree");
        // the copies on pages off the tree: "v1" older than the tree's "v2", "v3" newer
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<bool>("onFreelist");
        QTest::addColumn<QString>("kept");
        // clang-format off
        QTest::newRow("older copy, tree sound") << "sound" << QStringList{"v1"} << false << "v2";
        QTest::newRow("newer copy, tree sound") << "sound" << QStringList{"v3"} << false << "v2";
        QTest::newRow("newer copy, the tree's page damaged in part") << "a pointer lost" << QStringList{"v3"} << false << "v2";
        QTest::newRow("older copy, tree damaged") << "page lost" << QStringList{"v1"} << false << "v1";
        QTest::newRow("two copies, tree damaged") << "page lost" << QStringList{"v1", "v3"} << false << "v3";
        QTest::newRow("two copies the other way round") << "page lost" << QStringList{"v3", "v1"} << false << "v3";
        QTest::newRow("an old copy on the freelist, tree damaged") << "page lost" << QStringList{"v1"} << true << "v1";
        QTest::newRow("an old copy on the freelist, tree sound") << "sound" << QStringList{"v1"} << true << "v2";
        // clang-format on
    }
    void copiesOfANote()
    {
        QFETCH(QString, tree);
        QFETCH(QStringList, copies);
        QFETCH(bool, onFreelist);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copies.mdb"));
        write(path, DamagedDb::notesWithPicturesSql(24, 3));
        const int leaf = [&] {
            for (const DamagedDb::Leaf &leaf : DamagedDb::leaves(path, "objects")) {
                if (leaf.keys.contains(5))
                    return leaf.page;
            }
            return 0;
        }();
        const int pageSize = DamagedDb::pageSize(path);
        // The note's page as each version left it; the rows keep their sizes.
        QMap<QString, QByteArray> pages;
        for (const QString version : {"v1", "v3", "v2"}) {
            write(path, QStringLiteral("update objects set head='Note 5 %1', dtChange='2024-0%2-01 "
                                       "10:00:00' where nid_object=5;")
                            .arg(version)
                            .arg(version.back().digitValue() + 4));
            pages.insert(version, readFile(path).mid(qsizetype(leaf - 1) * pageSize, pageSize));
        }
        QCOMPARE(DamagedDb::leaves(path, "objects").size(), 12);
        // Free pages: the notes of three leaves deleted.
        write(path, "delete from objects where nid_object > 18");
        QByteArray bytes = readFile(path);
        if (onFreelist) {
            bool whole = false;
            const QList<quint32> free = PageReader(bytes).freelistPages(&whole);
            QVERIFY(whole && free.size() >= 2);
            // A freelist leaf, not a trunk: the list stays as it was.
            bytes.replace(qsizetype(free.last() - 1) * pageSize, pageSize, pages.value(copies[0]));
        } else {
            for (const QString &copy : copies)
                bytes += pages.value(copy);
        }
        if (tree == QLatin1String("page lost"))
            bytes.replace(qsizetype(leaf - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
        if (tree == QLatin1String("a pointer lost"))
            bytes.replace(qsizetype(leaf - 1) * pageSize + 10, 2, QByteArray(2, '\xff'));

        const RowFinder finder(bytes, programShapes());
        const FoundTable &notes = found(finder, "objects");
        QCOMPARE(notes.unread.isEmpty(), tree == QLatin1String("sound"));
        QVERIFY(notes.rows.contains(5));
        QCOMPARE(QString::fromUtf8(notes.rows.value(5).values.at(15).bytes),
                 QStringLiteral("Note 5 ") + kept);
        // The other note of the page comes back from the copies too.
        QCOMPARE(notes.rows.size(), 18);
    }

    // A file cut short: the rows that could not be read are bounded by the pages that could have
    // held rows of each table. The bound is never below the truth, and a table that holds no row
    // adds nothing wherever the file still tells so: its root page is there, or the keys given
    // (sqlite_sequence) show that it never held one. Cut in half, the delivered file loses its
    // settings and nothing else, and the bound says just that.
    void cutFile_data()
    {
        QTest::addColumn<QString>("sql");
        QString notes;
        for (int key = 1; key <= 40; ++key)
            notes += QStringLiteral("insert into objects (cnm_object, tData) values ('noname', "
                                    "'%1');")
                         .arg(QStringLiteral("Note %1 ").arg(key).repeated(120));
        const QString delivered = TestDb::deliveredSql();
        QTest::newRow("the delivered file") << delivered;
        QTest::newRow("notes, never a picture") << delivered + notes;
        // No settings in these two.
        QTest::newRow("notes, their pictures deleted")
            << DamagedDb::notesWithPicturesSql(20, 5) + QStringLiteral("delete from pictures;");
        QTest::newRow("notes with pictures") << DamagedDb::notesWithPicturesSql(30, 5);
    }
    void cutFile()
    {
        QFETCH(QString, sql);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.mdb"));
        write(path, sql);
        const int pageSize = DamagedDb::pageSize(path);
        const int pages = DamagedDb::pageCount(path);
        const int sequence = DamagedDb::rootPage(path, QStringLiteral("sqlite_sequence"));
        QMap<QString, QMap<qint64, QVariantList>> before;
        QMap<QString, int> roots;
        for (const QString &table : Tables) {
            before.insert(table, DamagedDb::rows(path, table));
            roots.insert(table, DamagedDb::rootPage(path, table));
        }
        const QStringList everKeyed = [&] {
            QStringList names;
            for (const QVariantList &row : DamagedDb::rows(path, QStringLiteral("sqlite_sequence")))
                names.append(row.at(0).toString());
            return names;
        }();
        const QByteArray whole = readFile(path);
        for (int kept = 1; kept < pages; ++kept) {
            for (const int part : {0, pageSize / 2}) {
                const QString cut =
                    QStringLiteral("cut after %1 pages and %2 bytes: ").arg(kept).arg(part);
                const RowFinder finder(whole.first(qsizetype(kept) * pageSize + part),
                                       programShapes());
                qint64 bound = 0;
                qint64 truth = 0;
                for (const QString &table : Tables) {
                    const FoundTable &rows = found(finder, table);
                    const QSet<qint64> stored(rows.rows.keyBegin(), rows.rows.keyEnd());
                    qint64 lost = 0;
                    for (auto row = before.value(table).keyBegin();
                         row != before.value(table).keyEnd(); ++row)
                        lost += stored.contains(*row) ? 0 : 1;
                    const Loss loss = lostRows(rows, stored, finder.damagedPages(table));
                    QVERIFY2(loss.rows >= lost, qPrintable(cut + table));
                    const bool toldEmpty = roots.value(table) <= kept ||
                                           (sequence <= kept && !everKeyed.contains(table));
                    if (before.value(table).isEmpty() && toldEmpty)
                        QVERIFY2(loss.rows == 0,
                                 qPrintable(cut + table +
                                            QStringLiteral(": at most %1 lost").arg(loss.rows)));
                    bound += loss.rows;
                    truth += lost;
                }
                if (sql == TestDb::deliveredSql() && kept == pages / 2 && part == 0) {
                    QCOMPARE(truth, before.value(QStringLiteral("params")).size());
                    QCOMPARE(bound, truth);
                }
            }
        }
    }

    // A start on a damaged file leads to the repair only when the repair brings something back.
    void salvageable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("salvageable");
        QTest::newRow("sound") << "sound" << true;
        QTest::newRow("a damaged leaf") << "damaged" << true;
        QTest::newRow("no page of the program's tables left") << "tables lost" << false;
        QTest::newRow("random bytes") << "random" << false;
        QTest::newRow("text") << "text" << false;
        QTest::newRow("empty") << "empty" << false;
    }
    void salvageable()
    {
        QFETCH(QString, file);
        QFETCH(bool, salvageable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tackly.mdb"));
        makeFile(path, file);
        QCOMPARE(isSalvageable(path), salvageable);
    }

    // A notes file of the program, sound or damaged, is told from every other file, whether the
    // engine reads its table list or only the salvage's reader can.
    void fileKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("sound") << "sound" << FileKind::Notes;
        QTest::newRow("a damaged leaf") << "damaged" << FileKind::Notes;
        QTest::newRow("no page of the program's tables left") << "tables lost" << FileKind::Notes;
        QTest::newRow("the file header lost") << "header lost" << FileKind::Notes;
        QTest::newRow("the table list damaged in part") << "list in part" << FileKind::Notes;
        QTest::newRow("a table missing") << "a table missing" << FileKind::Other;
        QTest::newRow("a table list that does more than make tables")
            << "list that attaches" << FileKind::Other;
        QTest::newRow("empty") << "empty" << FileKind::Other;
        QTest::newRow("missing") << "missing" << FileKind::Unreadable;
        for (const QString &other : OtherFiles::kinds())
            QTest::newRow(qPrintable(other)) << other << FileKind::Other;
    }
    void fileKind()
    {
        QFETCH(QString, file);
        QFETCH(FileKind, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tackly.mdb"));
        const QString attached = dir.filePath(QStringLiteral("attached"));
        makeFile(path, file);
        if (file == QLatin1String("list that attaches")) {
            // The table list, read by the salvage's reader, holds a statement of its own in
            // place of a table's definition.
            DamagedDb::overwrite(path, 1, 0, QByteArray(100, '\0'));
            QByteArray bytes = readFile(path);
            const qsizetype from = bytes.indexOf("CREATE TABLE params (");
            const QByteArray last = "CHECK (length(cValue) <= 255)\n)";
            const qsizetype to = bytes.indexOf(last, from) + last.size();
            QVERIFY(from > 0 && to > from);
            const QByteArray attach = "ATTACH '" + attached.toUtf8() + "' AS x";
            QVERIFY(attach.size() <= to - from);
            bytes.replace(from, to - from, attach.leftJustified(to - from, ' '));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        const QByteArray before = readFile(path);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(::fileKind(path), kind);
        // Only read: nothing in the file or beside it changed.
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    }
};

QTEST_GUILESS_MAIN(TestSalvage)
#include "tst_salvage.moc"
