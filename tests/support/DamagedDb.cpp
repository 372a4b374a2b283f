#include "DamagedDb.h"

#include <QFile>
#include <sqlite3.h>

namespace DamagedDb {

namespace {

constexpr char DamageByte = char(0xA5);

int pageSizeOf(const QByteArray &header)
{
    const int size = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    return size == 1 ? 65536 : size;
}

// A variable-length integer of the file format, at *at, which moves past it.
qint64 varint(const QByteArray &bytes, int *at)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        const quint8 b = quint8(bytes.at((*at)++));
        if (i == 8)
            return qint64((value << 8) | b);
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return qint64(value);
}

// The keys of the rows on a table's leaf page.
QList<qint64> keysOn(const QByteArray &page, int headerOffset)
{
    QList<qint64> keys;
    auto be16 = [&page](int at) { return (quint8(page.at(at)) << 8) | quint8(page.at(at + 1)); };
    const int cells = be16(headerOffset + 3);
    for (int i = 0; i < cells; ++i) {
        int at = be16(headerOffset + 8 + 2 * i);
        varint(page, &at); // the size of the row
        keys.append(varint(page, &at));
    }
    return keys;
}

// The pages of a tree of the given type ("leaf", "overflow") as SQLite's page statistics list
// them, ordered by their paths, which sort in key order.
QList<int> pagesOf(const QString &path, const QString &tree, const char *type)
{
    QList<int> pages;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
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
        const QString text = QStringLiteral("Note %1 ").arg(key).repeated(100).left(1000);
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
    const int size = note % BigPicture == 0 ? 10000 : 1500;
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
    const int pageSize = pageSizeOf(bytes);
    QList<Leaf> found;
    for (int page : pagesOf(path, table, "leaf")) {
        const QByteArray content = bytes.mid(qsizetype(page - 1) * pageSize, pageSize);
        const int headerOffset = page == 1 ? 100 : 0;
        // Leaves of an index hold no row keys.
        const bool tableLeaf = content.at(headerOffset) == 0x0D;
        found.append({page, tableLeaf ? keysOn(content, headerOffset) : QList<qint64>()});
    }
    return found;
}

QList<int> overflowPages(const QString &path, const QString &table)
{
    return pagesOf(path, table, "overflow");
}

void damagePage(const QString &path, int page)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("cannot write %s", qPrintable(path));
    const int pageSize = pageSizeOf(file.read(100));
    file.seek(qint64(page - 1) * pageSize);
    file.write(QByteArray(pageSize, DamageByte));
}

} // namespace DamagedDb
