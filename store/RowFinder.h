#pragma once

#include "PageReader.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

struct sqlite3;

// What the rows of one of the program's tables look like: a record holds one value per column,
// in this order, each of a kind its declared type allows.
struct TableShape
{
    enum Column {
        Key,     // the rowid under a name of its own: always null in the record
        Integer, // null, an integer or a real
        Text,    // null, a text or a blob
        Any,
    };
    QString name;
    QStringList columnNames;
    QList<Column> columns;

    // Whether a record of these serial types can be a row of the table.
    bool fits(const PageFormat::SerialTypes &serialTypes) const;
    int column(const QString &name) const;
};

// The shapes of the named tables as the database db defines them; a table it lacks is left out.
QList<TableShape> tableShapes(sqlite3 *db, const QStringList &tables);

// The keys (after, upTo] of a table among which rows may lie that could not be read. Keys are
// given from 1 on: the whole of a table is (0, Above].
struct KeyRange
{
    static constexpr qint64 Above = std::numeric_limits<qint64>::max();
    qint64 after = 0;
    qint64 upTo = Above;
    // The pages those rows lay on, when known (a leaf of the tree); 0 when not known.
    int pages = 0;
};

// The ranges in key order, those that meet joined (with their pages).
QList<KeyRange> mergedRanges(QList<KeyRange> ranges);

// What was found of one table.
struct FoundTable
{
    TableShape shape;
    QMap<qint64, PageFormat::Record> rows;
    QList<KeyRange> unread;
    QSet<qint64> leftOut; // rows seen but not taken: too little of them could be read
    std::optional<qint64> highestKeyGiven;
    int rowsPerPage = 0; // at most, on one page
};

// How many rows could not be read, when the rows of keys stored were brought over.
struct Loss
{
    qint64 rows = 0;
    bool exact = true; // false: rows is an upper bound
};
// damagedPages: where lost rows of the table may lie (RowFinder::damagedPages).
Loss lostRows(const FoundTable &table, const QSet<qint64> &stored, qint64 damagedPages);

// Finds every row of the given tables in the bytes of a database file, page by page. Rows are
// first taken from the tables' trees, following only links that agree with the keys above
// them; a key range whose page cannot be read is remembered. Then every page that no sound tree
// or overflow chain accounts for is searched, byte by byte, for the cells of rows of a table's
// shape that fill such a range. A key found twice keeps the row reached through its
// tree, else the whole one, else, for notes, the one changed last.
class RowFinder
{
public:
    RowFinder(QByteArrayView file, const QList<TableShape> &shapes);

    const PageFormat::PageReader &reader() const { return m_reader; }
    // The encoding of the file's texts: the header's, or when the header is lost, the one in
    // which the table list reads.
    PageFormat::TextEncoding encoding() const { return m_encoding; }
    const QList<FoundTable> &tables() const { return m_tables; }
    // The pages where rows of table that could not be read may lie: pages of the file that read
    // as no sound page of a tree, of the freelist or of an overflow chain, and pages missing at
    // its end, except those that the table list names as the root of another tree.
    qint64 damagedPages(const QString &table) const;
    // Whether the table list of the file could be read.
    bool schemaRead() const { return m_schemaRead; }
    // The statements that made the tables, as far as the table list could be read.
    const QStringList &tableDefinitions() const { return m_definitions; }

private:
    enum class Source { Tree, Loose };
    struct Candidate
    {
        PageFormat::Record record;
        Source source = Source::Tree;
    };
    // Where a row found goes: the first target whose shape it fits and whose keys (all when
    // none) hold its key.
    struct Target
    {
        const TableShape *shape;
        const QList<KeyRange> *keys;
        QMap<qint64, Candidate> *rows;
    };

    void readSchema();
    void walkTree(quint32 root, const TableShape &shape, QList<KeyRange> *unread,
                  QMap<qint64, Candidate> *rows);
    bool takeCell(const PageFormat::RowCell &cell, const QList<Target> &targets, Source source);
    // Reads a page that may be damaged without its cell pointers: every place where a cell
    // begins whose row a target takes.
    void carvePage(quint32 number, const QList<Target> &targets);
    void scanLoosePages();
    // Whether a page off the trees reads whole as some b-tree page of the file: an index or
    // interior page, or a leaf whose every cell is a row of a known shape. No lost row lies there.
    bool readsWhole(quint32 number) const;
    void countDamagedPages();
    bool isDamaged(quint32 number) const;
    void takeRow(QMap<qint64, Candidate> *rows, const TableShape &shape, qint64 key,
                 PageFormat::Record record, Source source);
    void finish();

    PageFormat::PageReader m_reader;
    PageFormat::TextEncoding m_encoding;
    TableShape m_master;
    TableShape m_sequence;
    QList<FoundTable> m_tables;
    QList<QMap<qint64, Candidate>> m_candidates; // beside m_tables
    QMap<qint64, Candidate> m_sequenceRows;
    QList<KeyRange> m_sequenceUnread;
    QHash<QString, quint32> m_roots; // of the tables and indexes the table list names
    QSet<QString> m_autoIncrement;   // tables whose keys sqlite_sequence keeps
    QSet<quint32> m_accounted;       // read whole: pages of sound trees, overflow pages of rows
    QSet<quint32> m_free;
    bool m_schemaRead = false;
    QStringList m_definitions;
    qint64 m_damagedPages = 0;
    QSet<quint32> m_damaged; // the damaged pages within the file
};
