/*
 * Builds and damages SQLite test databases at the byte level. notesWithPicturesSql and picture
 * produce deterministic rows, so a test can compare what survives against what it wrote. pagesOf,
 * leaves, rows and rootPage open the file read-only through SQLite to find which pages hold a
 * table and what they contain. pageSize and cellContentStart read the page headers directly.
 * damagePage, overwrite, garbage and cut then change the file in place, and every failure to read
 * or write ends the run with qFatal.
 */
#include "DamagedDb.h"

#include "PageReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace DamagedDb {

namespace {

// Fill byte written over every byte of a page that damagePage ruins.
constexpr char DamageByte = char(0xA5);

// The page size is stored big-endian at header bytes 16–17, and the value 1 stands for 65536. For
// example, 0x10 0x00 gives 4096.
int pageSizeOf(const QByteArray &header)
{
    const int size = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    return size == 1 ? 65536 : size;
}

// The pages of a tree of the given type ("leaf", "overflow") as SQLite's page statistics list
// them, ordered by their paths, which sort in key order.
QList<int> pagesOf(const QString &path, const QString &tree, const char *type)
{
    QList<int> pages;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    // Preparing fails when this SQLite build has no dbstat table, and the run stops there rather
    // than returning an empty list.
    if (sqlite3_prepare_v2(db,
                           "select pageno from dbstat where name=? and pagetype=? order by path",
                           -1, &statement, nullptr) != SQLITE_OK)
        qFatal("no page statistics: %s", sqlite3_errmsg(db));
    const QByteArray name = tree.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, type, -1, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW)
        pages.append(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return pages;
}

} // namespace

QString notesWithPicturesSql(int count, int onDesktop)
{
    QString sql;
    for (int key = 1; key <= count; ++key) {
        // The text is "Note 3 " repeated 100 times and cut to 1000 characters, so each row is big
        // enough to need several pages.
        const QString text = QStringLiteral("Note %1 ").arg(key).repeated(100).left(1000);
        // For key 3 the values are l = 41, t = 35 and cl = 4. arch is 0 for keys up to onDesktop
        // and 1 after them.
        sql += QStringLiteral("insert into objects (nid_object, cnm_object, nid_typeobj, w, h, l, "
                              "t, cl, st, tm, ty, arch, dtCreate, dtChange, head, tData, data, "
                              "PictureHeight) values (%1, 'noname', 1, 220, 180, %2, %3, %4, -1, "
                              "0, 2, %5, '2024-05-01 10:00:00', '2024-05-02 10:00:00', 'Note %1', "
                              "'%6', cast('{\\rtf1\\ansi %6\\par}' as blob), 100);")
                   .arg(key)
                   .arg(20 + key * 7)
                   .arg(20 + key * 5)
                   .arg(key % 4 + 1)
                   .arg(key <= onDesktop ? 0 : 1)
                   .arg(text);
        sql += QStringLiteral("insert into pictures (nid_object, pictureType, fileName, picture) "
                              "values (%1, '.png', '/pictures/%1.png', x'%2');")
                   .arg(key)
                   .arg(QString::fromLatin1(picture(key).toHex()));
    }
    return sql;
}

QByteArray picture(int note)
{
    QByteArray bytes;
    // Only notes whose number is a multiple of BigPicture get the 10000-byte picture, and the
    // others get 1500 bytes.
    const int size = note % BigPicture == 0 ? 10000 : 1500;
    // Byte i is (note*31 + i*7) & 0xFF, so note 2 starts 62, 69, 76. The same note always gives
    // the same bytes.
    for (int i = 0; i < size; ++i)
        bytes.append(char((note * 31 + i * 7) & 0xFF));
    return bytes;
}

QList<Leaf> leaves(const QString &path, const QString &table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    const PageFormat::PageReader reader(bytes);
    QList<Leaf> found;
    for (int page : pagesOf(path, table, "leaf")) {
        // A page whose tree view is missing, or is no table leaf, is still listed, with no keys.
        Leaf leaf{page, {}};
        // Leaves of an index hold no row keys.
        const std::optional<PageFormat::TreePage> tree = reader.treePage(quint32(page));
        if (tree && tree->type == PageFormat::TableLeaf) {
            for (int offset : tree->cells)
                leaf.keys.append(reader.rowCell(quint32(page), offset)->key);
        }
        found.append(leaf);
    }
    return found;
}

QList<int> overflowPages(const QString &path, const QString &table)
{
    return pagesOf(path, table, "overflow");
}

QMap<qint64, QVariantList> rows(const QString &path, const QString &table)
{
    QMap<qint64, QVariantList> found;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QStringLiteral("select rowid, * from \"%1\"").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        qFatal("cannot read %s: %s", qPrintable(table), sqlite3_errmsg(db));
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList values;
        // The loop starts at column 1 because column 0 is the rowid, which becomes the map key.
        // Each row's values are in table column order.
        for (int i = 1; i < sqlite3_column_count(statement); ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                values.append(qint64(sqlite3_column_int64(statement, i)));
                break;
            case SQLITE_FLOAT:
                values.append(sqlite3_column_double(statement, i));
                break;
            case SQLITE_TEXT:
                values.append(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
                break;
            case SQLITE_BLOB:
                values.append(
                    QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, i)),
                               sqlite3_column_bytes(statement, i)));
                break;
            default:
                values.append(QVariant());
            }
        }
        found.insert(sqlite3_column_int64(statement, 0), values);
    }
    // Any stop other than the normal end of rows is fatal, so a damaged file never yields a
    // silently shortened map.
    if (rc != SQLITE_DONE)
        qFatal("cannot read %s: %s", qPrintable(table), sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

int rootPage(const QString &path, const QString &tree)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name=?", -1, &statement,
                       nullptr);
    const QByteArray name = tree.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int root = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // A root page of 0 means no row matched the name, because real root pages start at 1.
    if (root == 0)
        qFatal("no tree %s in %s", qPrintable(tree), qPrintable(path));
    return root;
}

int cellContentStart(const QString &path, int page)
{
    QFile file(path);
    const int size = pageSize(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(page - 1) * size))
        qFatal("cannot read %s", qPrintable(path));
    // Page 1 begins with the 100-byte file header, so its page header sits at bytes 100–107.
    // Reading 108 bytes and keeping the last 8 covers both cases.
    const QByteArray header = file.read(page == 1 ? 108 : 8).right(8);
    const int start = (quint8(header.at(5)) << 8) | quint8(header.at(6));
    // Header bytes 5–6 hold where cell content begins, and a stored 0 means 65536.
    return start == 0 ? 65536 : start;
}

int pageSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return pageSizeOf(file.read(100));
}

int pageCount(const QString &path)
{
    // The division truncates, so a partial page left by cut is not counted.
    return int(QFileInfo(path).size() / pageSize(path));
}

void damagePage(const QString &path, int page)
{
    overwrite(path, page, 0, QByteArray(pageSize(path), DamageByte));
}

void overwrite(const QString &path, int page, int offset, const QByteArray &bytes)
{
    // The offset is relative to the page, so page 3 of a 4096-byte database at offset 10 is file
    // byte 2*4096 + 10 = 8202.
    const qint64 at = qint64(page - 1) * pageSize(path) + offset;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(at) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray garbage(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The generator is seeded, so the same seed and size always give the same bytes and a failing
    // test can be repeated.
    QRandomGenerator random(seed);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

void cut(const QString &path, qint64 size)
{
    // QFile::resize sets the file to exactly size bytes. A size below a page boundary leaves the
    // last page incomplete.
    if (!QFile::resize(path, size))
        qFatal("cannot cut %s", qPrintable(path));
}

} // namespace DamagedDb
