#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// Database files with damaged pages, for the tests of the repair run.
namespace DamagedDb {

// SQL storing notes 1 to count, each titled "Note <key>" with about 1 KB of text, so that a few
// share a page, and one picture (picture(key)); the first onDesktop notes are on the desktop, the
// others archived. The picture of every 25th note is too big for one page (BigPicture).
QString notesWithPicturesSql(int count, int onDesktop);
QByteArray picture(int note);
constexpr int BigPicture = 25;

// A leaf page of a table's b-tree and the keys of the rows it holds (none for an index's).
struct Leaf
{
    int page = 0;
    QList<qint64> keys;
};
// The leaf pages of a table or an index in the database file at path, in key order.
QList<Leaf> leaves(const QString &path, const QString &table);

// The overflow pages of a table: the parts of rows too big for their leaf, in key order.
QList<int> overflowPages(const QString &path, const QString &table);

// Every row of a table in the database file at path that SQLite reads, by key: the values of
// its columns in their order (null, qint64, double, QString or QByteArray).
QMap<qint64, QVariantList> rows(const QString &path, const QString &table);

// The root page of a table's or an index's tree.
int rootPage(const QString &path, const QString &tree);

// Where the cells of a b-tree page begin, as its header says.
int cellContentStart(const QString &path, int page);

// The page size the header of the database file at path gives, and the pages it holds.
int pageSize(const QString &path);
int pageCount(const QString &path);

// Overwrites page number page (from 1) of the database file at path with bytes that no page of
// a database starts with.
void damagePage(const QString &path, int page);

// Writes bytes over the database file at path, from offset within page number page.
void overwrite(const QString &path, int page, int offset, const QByteArray &bytes);

// Bytes as a disk gives them back from a place it cannot read: the same for the same seed.
QByteArray garbage(int size, quint32 seed);

// Cuts the file at path to its first size bytes.
void cut(const QString &path, qint64 size);

} // namespace DamagedDb
