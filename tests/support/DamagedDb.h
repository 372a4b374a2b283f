#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

// Overwrites page number page (from 1) of the database file at path with bytes that no page of
// a database starts with.
void damagePage(const QString &path, int page);

} // namespace DamagedDb
