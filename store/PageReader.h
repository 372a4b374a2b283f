#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVarLengthArray>
#include <optional>

// Reads a database file page by page, after SQLite's documented file format, without the
// engine: the salvage of a damaged file needs the rows that the engine refuses to reach. Any
// bytes may come in; every read is checked against the page and the file, so a damaged page
// gives no value instead of a wrong read.
namespace PageFormat {

enum class TextEncoding { Utf8 = 1, Utf16le = 2, Utf16be = 3 };

enum PageType : quint8 {
    IndexInterior = 2,
    TableInterior = 5,
    IndexLeaf = 10,
    TableLeaf = 13,
};

// One value of a record.
struct Value
{
    enum Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // a text in the file's encoding, or a blob
};

// The values of a row, column by column.
struct Record
{
    QList<Value> values;
    // The first column whose value is cut short because a page of the row's overflow chain was
    // lost; -1 when the row is whole. From there on a text or a blob holds what could be read of
    // it (perhaps nothing), a number is null.
    int firstCut = -1;
    bool whole() const { return firstCut < 0; }
};

// A b-tree page: its header and the offsets its cell pointer array gives, as far as they lie on
// the page.
struct TreePage
{
    quint32 number = 0;
    PageType type = TableLeaf;
    int cellCount = 0;
    quint32 rightChild = 0; // interior pages only
    QList<int> cells;
    // Whether every cell pointer pointed into the cell content area.
    bool pointersInRange = true;
};

// A cell of a table's leaf page: a row's key and where its payload lies.
struct RowCell
{
    quint32 page = 0;
    qint64 key = 0;
    qint64 payloadSize = 0; // as the cell declares it
    QByteArrayView local;   // the part of the payload on the page
    int size = 0;           // bytes of the cell on its page
    quint32 firstOverflow = 0;
};

// A row's payload, as much of it as could be read.
struct Payload
{
    QByteArray bytes;
    QList<quint32> overflowPages;
};

// A cell of a table's interior page.
struct ChildCell
{
    quint32 child = 0;
    qint64 key = 0;
};

class PageReader
{
public:
    // The bytes of the whole file; they must outlive the reader.
    explicit PageReader(QByteArrayView file);

    // Whether the file header was read as written: its magic text and a valid page size. When
    // it was not, the page size is the one under which most pages read as b-tree pages.
    bool headerRead() const { return m_headerRead; }
    int pageSize() const { return m_pageSize; }
    int usableSize() const { return m_usableSize; }
    TextEncoding encoding() const { return m_encoding; }
    // Pages the file holds, a cut last page included.
    quint32 pagesInFile() const { return m_pagesInFile; }
    // Pages the file should hold: the header's count when it can be believed, at least those
    // held. A page number above it is no page.
    quint32 pageCount() const { return m_pageCount; }
    quint32 firstFreelistTrunk() const { return m_firstTrunk; }

    // The bytes of a page; empty for a page that is not in the file, shorter than the page size
    // for a cut last page.
    QByteArrayView page(quint32 number) const;

    // The b-tree page of that number, when its header reads as one.
    std::optional<TreePage> treePage(quint32 number) const;
    // The cell at offset of a table leaf page; none when it does not fit on the page.
    std::optional<RowCell> rowCell(quint32 page, int offset) const;
    // The cell's payload, its part on the page and then its overflow chain as far as the chain
    // can be followed: it stops at a page out of range or met twice, or a page whose link to the
    // next one cannot be right.
    Payload readPayload(const RowCell &cell) const;
    // The cell at offset of a table interior page.
    std::optional<ChildCell> childCell(quint32 page, int offset) const;
    // The child pages of an index interior page.
    QList<quint32> indexChildren(const TreePage &page) const;

    // The pages on the freelist, trunks and leaves, as far as the list can be followed; *whole
    // says whether it could be followed to its end.
    QList<quint32> freelistPages(bool *whole) const;

    bool isPageNumber(quint32 number) const { return number >= 1 && number <= m_pageCount; }

private:
    int headerOffset(quint32 number) const { return number == 1 ? 100 : 0; }
    int guessPageSize() const;

    QByteArrayView m_file;
    bool m_headerRead = false;
    int m_pageSize = 4096;
    int m_usableSize = 4096;
    TextEncoding m_encoding = TextEncoding::Utf8;
    quint32 m_pagesInFile = 0;
    quint32 m_pageCount = 0;
    quint32 m_firstTrunk = 0;
};

// The serial types of a record's columns, from its header at the start of payload (which
// must hold the whole header); none when the header cannot be right or the values it announces
// do not fill payloadSize exactly.
using SerialTypes = QVarLengthArray<qint64, 32>;
std::optional<SerialTypes> serialTypes(QByteArrayView payload, qint64 payloadSize);
// The kind of value a serial type stands for.
Value::Kind kindOf(qint64 serialType);

// Decodes a row's payload as a record: its header of serial types, then the values. A payload
// cut short (payload.size() < payloadSize) gives the values that lie before the cut, the one cut
// through as far as it goes. None when the header cannot be right.
std::optional<Record> decodeRecord(const QByteArray &payload, qint64 payloadSize);

// A variable-length integer at bytes[*at], which moves past it; none when it runs past the end.
std::optional<qint64> readVarint(QByteArrayView bytes, qsizetype *at);

// A text value of a file in that encoding, as UTF-8.
QByteArray utf8Text(const QByteArray &bytes, TextEncoding encoding);

} // namespace PageFormat
