/*
 * Writes a file of one of eight named kinds at a path, choosing it by comparing the kind text; an
 * unknown name stops the run. The database kinds rely on writeDatabase, which fills a settings
 * table and an items table with 300 rows each in write-ahead log mode. Two of those kinds then
 * spoil the file through DamagedDb.
 */
#include "OtherFiles.h"

#include "DamagedDb.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace OtherFiles {

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Failure means open failed or fewer bytes were written than given; Truncate drops any longer
    // content already there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Another program's database, in the write-ahead log mode that many programs use: its settings
// are rows of a key, a name and a value, as the program's own settings are.
void writeDatabase(const QString &path)
{
    // Removing the old file makes sqlite3_open create a new one instead of adding tables to an
    // existing file.
    QFile::remove(path);
    QString sql = QStringLiteral(
        "pragma journal_mode=wal; begin; create table settings (id integer primary key, name text, "
        "value text);"
        "create table items (id integer primary key, title text, body text, created text);");
    // Each of the 300 rounds adds one settings row and one item whose body is the 16-character
    // phrase repeated 20 times (320 characters), so the file spans many pages.
    for (int i = 1; i <= 300; ++i)
        sql += QStringLiteral("insert into settings (name, value) values ('key %1', 'value %1');"
                              "insert into items (title, body, created) values ('item %1', "
                              "'%2', '2024-05-01');")
                   .arg(i)
                   .arg(QStringLiteral("body of an item ").repeated(20));
    sql += QStringLiteral("commit;");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The whole script runs in one call inside its own transaction; on failure the run stops with
    // sqlite's message.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    sqlite3_close(db);
}

} // namespace

QStringList kinds()
{
    // Each name here is matched verbatim by write, so a changed name must change in both places.
    return {QStringLiteral("a PNG picture"),
            QStringLiteral("a text file"),
            QStringLiteral("random bytes"),
            QStringLiteral("the first 50 bytes of a notes file"),
            QStringLiteral("another program's database"),
            QStringLiteral("another program's damaged database"),
            QStringLiteral("another program's database without its header"),
            QStringLiteral("tables of the program's names with other columns")};
}

void write(const QString &path, const QString &kind)
{
    if (kind == QLatin1String("a PNG picture")) {
        // One red pixel.
        writeBytes(path,
                   QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108020000"
                                       "00907753de0000000c49444154789c63f8cfc0000003010100c9fe"
                                       "92ef0000000049454e44ae426082"));
    } else if (kind == QLatin1String("a text file")) {
        writeBytes(path, QByteArray("Shopping: bread, milk, apples.\n").repeated(200));
    } else if (kind == QLatin1String("random bytes")) {
        writeBytes(path, DamagedDb::garbage(65536, 11));
    } else if (kind == QLatin1String("the first 50 bytes of a notes file")) {
        // The notes file is built in a temporary folder that is removed with dir; only its first
        // 50 bytes survive in the written file.
        QTemporaryDir dir;
        QFile notes(TestDb::makeDatabase(dir.path(), QString(), true));
        if (!notes.open(QIODevice::ReadOnly))
            qFatal("no notes file");
        writeBytes(path, notes.read(50));
    } else if (kind == QLatin1String("another program's database")) {
        writeDatabase(path);
    } else if (kind == QLatin1String("another program's damaged database")) {
        writeDatabase(path);
        // Its pages are looked up in a copy: a reader leaves log files beside the database.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy"));
        QFile::copy(path, copy);
        // The middle leaf of the settings table is chosen, e.g. index 2 of 4 leaves, and the
        // damage is then written to the original path, not to the copy.
        const QList<DamagedDb::Leaf> leaves = DamagedDb::leaves(copy, QStringLiteral("settings"));
        DamagedDb::damagePage(path, leaves.at(leaves.size() / 2).page);
    } else if (kind == QLatin1String("another program's database without its header")) {
        writeDatabase(path);
        // Writes 100 zero bytes through DamagedDb::overwrite; an sqlite file starts with a
        // 100-byte header.
        DamagedDb::overwrite(path, 1, 0, QByteArray(100, '\0'));
    } else if (kind == QLatin1String("tables of the program's names with other columns")) {
        // The tables reuse names the program's own database has (objects, pictures, params) with
        // other columns, and params holds one language row.
        QFile::remove(path);
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db,
                     "create table objects (id integer primary key, name text);"
                     "create table pictures (id integer primary key, data blob);"
                     "create table params (NID integer primary key, cName text, cValue text);"
                     "insert into params (cName, cValue) values ('cbLang', 'English');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    } else {
        qFatal("no file of the kind %s", qPrintable(kind));
    }
}

} // namespace OtherFiles
