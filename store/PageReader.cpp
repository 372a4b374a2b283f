/*
 * Reads the SQLite file format straight from a file's bytes, without the engine, tolerating
 * damage. PageReader takes the page size, reserved space, text encoding, first freelist trunk and
 * page count from the 100-byte header; when the header cannot be read, it guesses the page size
 * from which slicing yields the most b-tree pages. treePage, rowCell, childCell, readPayload and
 * freelistPages decode pages, cells, overflow chains and the freelist, refusing or shortening at
 * pointers outside the page or the file. serialTypes and decodeRecord then turn a payload into
 * typed values, marking where a payload that was cut short stops.
 */
#include "PageReader.h"

#include <QSet>
#include <QStringDecoder>
#include <cstring>

namespace PageFormat {

namespace {

constexpr char Magic[] = "SQLite format 3";
constexpr int FileHeaderSize = 100;
constexpr int MinPageSize = 512;
constexpr int MaxPageSize = 65536;
constexpr int MinUsableSize = 480;
// No row of the program comes near it; a bigger declared size is damage.
constexpr qint64 MaxPayloadSize = 0x7FFFFFFF;

quint32 be16(QByteArrayView bytes, qsizetype at)
{
    // Big-endian: the bytes 0x01 0x02 give 258; be32 joins two such halves.
    return (quint32(quint8(bytes[at])) << 8) | quint8(bytes[at + 1]);
}

quint32 be32(QByteArrayView bytes, qsizetype at)
{
    return (be16(bytes, at) << 16) | be16(bytes, at + 2);
}

bool validPageSize(int size)
{
    // Power-of-two test: 4096 & 4095 is 0, while 3000 & 2999 is not.
    return size >= MinPageSize && size <= MaxPageSize && (size & (size - 1)) == 0;
}

int headerLength(quint8 type)
{
    // Leaf pages have an 8-byte header; interior pages add a 4-byte right-child page number,
    // making 12.
    return type == TableLeaf || type == IndexLeaf ? 8 : 12;
}

bool isTreePageType(quint8 type)
{
    return type == IndexInterior || type == TableInterior || type == IndexLeaf || type == TableLeaf;
}

// Whether a page reads as a b-tree page holding cells, its pointers all on the page: the test by
// which a page size is guessed.
bool looksLikeTreePage(QByteArrayView page, int headerOffset, int usableSize)
{
    if (page.size() < headerOffset + 12 || !isTreePageType(quint8(page[headerOffset])))
        return false;
    const int length = headerLength(quint8(page[headerOffset]));
    const int cells = int(be16(page, headerOffset + 3));
    const int pointersEnd = headerOffset + length + 2 * cells;
    // Pages without cells give no vote, so zeroed pages favour no size.
    if (cells == 0 || pointersEnd > usableSize || pointersEnd > page.size())
        return false;
    for (int i = 0; i < cells; ++i) {
        const int pointer = int(be16(page, headerOffset + length + 2 * i));
        if (pointer < pointersEnd || pointer >= usableSize)
            return false;
    }
    return true;
}

// The size of a value of a serial type; none for the reserved types.
std::optional<quint64> valueSize(qint64 serialType)
{
    // Types 0 to 9 are null, integers of 1, 2, 3, 4, 6 and 8 bytes, an 8-byte real, and the
    // constants 0 and 1, which need no bytes.
    static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (serialType < 0 || serialType == 10 || serialType == 11)
        return std::nullopt;
    if (serialType < 10)
        return quint64(fixed[serialType]);
    // From 12 on, even types are blobs and odd types texts: type 18 is a 3-byte blob, type 19 a
    // 3-byte text.
    return quint64(serialType - 12 - (serialType & 1)) / 2;
}

Value valueOf(qint64 serialType, QByteArrayView bytes)
{
    Value value;
    if (serialType == 0)
        return value;
    if (serialType == 8 || serialType == 9) {
        value.kind = Value::Integer;
        value.integer = serialType - 8;
    } else if (serialType == 7) {
        quint64 bits = 0;
        for (char byte : bytes)
            bits = (bits << 8) | quint8(byte);
        value.kind = Value::Real;
        // The 8 bytes are read big-endian and their bits copied unchanged into the double.
        std::memcpy(&value.real, &bits, sizeof bits);
    } else if (serialType < 7) {
        // Big-endian two's complement of 1 to 8 bytes.
        qint64 number = qint8(bytes[0]);
        for (qsizetype i = 1; i < bytes.size(); ++i)
            number = qint64(quint64(number) << 8) | quint8(bytes[i]);
        value.kind = Value::Integer;
        value.integer = number;
    } else {
        value.kind = serialType & 1 ? Value::Text : Value::Blob;
        value.bytes = bytes.toByteArray();
    }
    return value;
}

} // namespace

// Each of up to eight bytes adds 7 bits while its top bit is set, and a ninth byte adds all 8;
// 0x81 0x00 gives 128. Running off the view gives none; *at ends just past the last byte read.
std::optional<qint64> readVarint(QByteArrayView bytes, qsizetype *at)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (*at >= bytes.size())
            return std::nullopt;
        const quint8 byte = quint8(bytes[(*at)++]);
        if (i == 8)
            return qint64((value << 8) | byte);
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    return qint64(value);
}

QByteArray utf8Text(const QByteArray &bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return bytes;
    QStringDecoder decode(encoding == TextEncoding::Utf16le ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE,
                          QStringDecoder::Flag::Stateless);
    return QString(decode(bytes)).toUtf8();
}

PageReader::PageReader(QByteArrayView file)
    : m_file(file)
{
    const bool magic =
        file.size() >= FileHeaderSize && std::memcmp(file.data(), Magic, sizeof Magic) == 0;
    if (magic) {
        const quint32 size = be16(file, 16);
        // A stored 1 means 65536, which does not fit in two bytes.
        m_pageSize = size == 1 ? MaxPageSize : int(size);
        // Byte 20 is the space reserved at the end of each page, which no cell may use.
        m_usableSize = m_pageSize - quint8(file[20]);
        m_headerRead = validPageSize(m_pageSize) && m_usableSize >= MinUsableSize;
    }
    if (m_headerRead) {
        const quint32 encoding = be32(file, 56);
        // Only 2 and 3 replace m_encoding; any other value keeps it.
        if (encoding == 2 || encoding == 3)
            m_encoding = TextEncoding(encoding);
        m_firstTrunk = be32(file, 32);
    } else {
        // Without a readable header, no reserved space is assumed.
        m_pageSize = guessPageSize();
        m_usableSize = m_pageSize;
    }
    // A partial last page counts: a 10000-byte file with 4096-byte pages has 3 pages.
    m_pagesInFile = quint32((file.size() + m_pageSize - 1) / m_pageSize);
    m_pageCount = m_pagesInFile;
    // The count is kept up to date only when the change counter agrees with the number beside
    // it; a file cut short then still says how long it was.
    if (m_headerRead && be32(file, 24) == be32(file, 92))
        m_pageCount = qMax(m_pageCount, qMin<quint32>(be32(file, 28), 0x7FFFFFFE));
}

int PageReader::guessPageSize() const
{
    int best = 4096;
    int bestScore = 0;
    // Each power of two from 512 to 65536 is tried; the size with the most tree-page slices wins,
    // a tie keeps the smaller size, and 4096 stays when no slice scores.
    for (int size = MinPageSize; size <= MaxPageSize; size *= 2) {
        int score = 0;
        for (qsizetype at = 0; at < m_file.size(); at += size) {
            const QByteArrayView page =
                m_file.sliced(at, qMin<qsizetype>(size, m_file.size() - at));
            // Page 1 has its tree header after the 100-byte file header.
            score += looksLikeTreePage(page, at == 0 ? FileHeaderSize : 0, size) ? 1 : 0;
        }
        if (score > bestScore) {
            bestScore = score;
            best = size;
        }
    }
    return best;
}

QByteArrayView PageReader::page(quint32 number) const
{
    // Pages are numbered from 1; a number past the file gives an empty view, and the last page may
    // be shorter than m_pageSize.
    if (number < 1 || number > m_pagesInFile)
        return QByteArrayView();
    const qsizetype start = qsizetype(number - 1) * m_pageSize;
    return m_file.sliced(start, qMin<qsizetype>(m_pageSize, m_file.size() - start));
}

std::optional<TreePage> PageReader::treePage(quint32 number) const
{
    const QByteArrayView bytes = page(number);
    const int offset = headerOffset(number);
    if (bytes.size() < offset + 8 || !isTreePageType(quint8(bytes[offset])))
        return std::nullopt;
    TreePage tree;
    tree.number = number;
    tree.type = PageType(quint8(bytes[offset]));
    const int length = headerLength(tree.type);
    tree.cellCount = int(be16(bytes, offset + 3));
    const int pointersEnd = offset + length + 2 * tree.cellCount;
    // A pointer array that runs off the page makes the page unreadable, while single bad pointers
    // below are only dropped and noted in pointersInRange.
    if (pointersEnd > m_usableSize || pointersEnd > bytes.size())
        return std::nullopt;
    if (length == 12)
        tree.rightChild = be32(bytes, offset + 8);
    for (int i = 0; i < tree.cellCount; ++i) {
        const int pointer = int(be16(bytes, offset + length + 2 * i));
        if (pointer >= pointersEnd && pointer < m_usableSize)
            tree.cells.append(pointer);
        else
            tree.pointersInRange = false;
    }
    return tree;
}

std::optional<RowCell> PageReader::rowCell(quint32 number, int offset) const
{
    const QByteArrayView whole = page(number);
    // The reserved tail is cut off so no cell reads into it.
    const QByteArrayView bytes = whole.first(qMin<qsizetype>(m_usableSize, whole.size()));
    qsizetype at = offset;
    const std::optional<qint64> size = readVarint(bytes, &at);
    const std::optional<qint64> key = readVarint(bytes, &at);
    if (!size || !key || *size < 0 || *size > MaxPayloadSize)
        return std::nullopt;
    // How much of the payload stays on the page: all of it when it fits, else a part chosen so
    // that the overflow pages are used to their end.
    const qint64 u = m_usableSize;
    const qint64 most = u - 35;
    const qint64 least = (u - 12) * 32 / 255 - 23;
    qint64 local = *size;
    if (*size > most) {
        // With u = 4096, most is 4061 and least is 489; a 5000-byte payload keeps 489 + 4511 %
        // 4092 = 908 bytes here, and the other 4092 bytes fill exactly one overflow page.
        const qint64 k = least + (*size - least) % (u - 4);
        local = k <= most ? k : least;
    }
    const bool spills = local < *size;
    // The local bytes, and the 4-byte first overflow number when the payload spills, must lie
    // within the usable bytes.
    if (at + local + (spills ? 4 : 0) > bytes.size())
        return std::nullopt;
    RowCell cell;
    cell.page = number;
    cell.key = *key;
    cell.payloadSize = *size;
    cell.local = bytes.sliced(at, local);
    // The cell's size counts both varints, the local bytes and the overflow number.
    cell.size = int(at + local - offset) + (spills ? 4 : 0);
    if (spills)
        cell.firstOverflow = be32(bytes, at + local);
    return cell;
}

Payload PageReader::readPayload(const RowCell &cell) const
{
    Payload payload;
    // The reservation is capped at the file's size, so a huge declared size asks for no more
    // memory than the file holds.
    payload.bytes.reserve(qsizetype(qMin<qint64>(cell.payloadSize, qint64(m_file.size()))));
    payload.bytes.append(cell.local);
    // Each page of the chain names the next one and holds usableSize - 4 bytes.
    const qint64 u = m_usableSize;
    qint64 remaining = cell.payloadSize - cell.local.size();
    quint32 next = cell.firstOverflow;
    QSet<quint32> seen;
    while (remaining > 0) {
        const QByteArrayView overflow = page(next);
        // The chain stops at page 1, at a page already visited, or at a page too short for its
        // part; the payload then comes back shorter than payloadSize.
        if (next == 1 || seen.contains(next) || overflow.size() < qMin<qint64>(u, remaining + 4))
            break;
        seen.insert(next);
        const qint64 part = qMin(remaining, u - 4);
        const quint32 after = be32(overflow, 0);
        // A page whose link cannot be right is itself damaged: its bytes are not taken.
        const bool linkRight = part == remaining ? after == 0 : isPageNumber(after);
        if (!linkRight)
            break;
        payload.bytes.append(overflow.sliced(4, part));
        payload.overflowPages.append(next);
        remaining -= part;
        next = after;
    }
    return payload;
}

std::optional<ChildCell> PageReader::childCell(quint32 number, int offset) const
{
    const QByteArrayView whole = page(number);
    const QByteArrayView bytes = whole.first(qMin<qsizetype>(m_usableSize, whole.size()));
    // An interior table cell is a 4-byte left child page number followed by its key as a varint.
    if (offset + 4 > bytes.size())
        return std::nullopt;
    qsizetype at = offset + 4;
    const std::optional<qint64> key = readVarint(bytes, &at);
    if (!key)
        return std::nullopt;
    return ChildCell{be32(bytes, offset), *key};
}

QList<quint32> PageReader::indexChildren(const TreePage &tree) const
{
    QList<quint32> children;
    const QByteArrayView bytes = page(tree.number);
    for (int offset : tree.cells) {
        if (offset + 4 <= bytes.size())
            children.append(be32(bytes, offset));
    }
    children.append(tree.rightChild);
    return children;
}

QList<quint32> PageReader::freelistPages(bool *whole) const
{
    QList<quint32> pages;
    QSet<quint32> seen;
    *whole = true;
    // A trunk page starts with the next trunk's number and a leaf count, then holds 4 bytes per
    // leaf: with 4096 usable bytes that is at most 1022 leaves.
    const quint32 mostLeaves = quint32(m_usableSize / 4 - 2);
    for (quint32 trunk = m_firstTrunk; trunk != 0;) {
        const QByteArrayView bytes = page(trunk);
        // A trunk reached twice, or a page too short, stops the walk and marks the list as not
        // whole.
        if (seen.contains(trunk) || bytes.size() < m_usableSize) {
            *whole = false;
            break;
        }
        seen.insert(trunk);
        pages.append(trunk);
        const quint32 leaves = be32(bytes, 4);
        if (leaves > mostLeaves) {
            *whole = false;
            break;
        }
        for (quint32 i = 0; i < leaves; ++i) {
            const quint32 leaf = be32(bytes, 8 + 4 * qsizetype(i));
            // A leaf that fails isPageNumber, or is page 1, is skipped, and the list is marked as
            // not whole.
            if (isPageNumber(leaf) && leaf != 1)
                pages.append(leaf);
            else
                *whole = false;
        }
        trunk = be32(bytes, 0);
    }
    return pages;
}

std::optional<SerialTypes> serialTypes(QByteArrayView payload, qint64 payloadSize)
{
    qsizetype at = 0;
    // The header begins with its own size, which includes this varint; the serial types follow,
    // one per column.
    const std::optional<qint64> headerSize = readVarint(payload, &at);
    // The header must have been read whole.
    if (!headerSize || *headerSize < at || *headerSize > payloadSize ||
        *headerSize > payload.size())
        return std::nullopt;
    const QByteArrayView header = payload.first(qsizetype(*headerSize));
    SerialTypes types;
    quint64 bodySize = 0;
    while (at < header.size()) {
        const std::optional<qint64> type = readVarint(header, &at);
        const std::optional<quint64> size = type ? valueSize(*type) : std::nullopt;
        // A cut varint, a reserved type, or values larger than the payload make the record
        // unreadable.
        if (!size || *size > quint64(payloadSize))
            return std::nullopt;
        bodySize += *size;
        if (bodySize > quint64(payloadSize))
            return std::nullopt;
        types.append(*type);
    }
    // A record fills its payload exactly.
    if (quint64(*headerSize) + bodySize != quint64(payloadSize))
        return std::nullopt;
    return types;
}

Value::Kind kindOf(qint64 serialType)
{
    if (serialType == 0)
        return Value::Null;
    if (serialType == 7)
        return Value::Real;
    // Types 10 and 11 never get here: serialTypes rejects them.
    if (serialType < 12)
        return Value::Integer;
    return serialType & 1 ? Value::Text : Value::Blob;
}

std::optional<Record> decodeRecord(const QByteArray &payload, qint64 payloadSize)
{
    const std::optional<SerialTypes> types = serialTypes(payload, payloadSize);
    if (!types)
        return std::nullopt;
    // The values follow the header, whose size was read above.
    qsizetype at = 0;
    // The dereferences hold values: serialTypes already read this varint and gave every type a
    // size.
    qsizetype offset = qsizetype(*readVarint(payload, &at));
    Record record;
    for (qint64 type : *types) {
        const qsizetype size = qsizetype(*valueSize(type));
        // The payload can be shorter than payloadSize after a broken overflow chain; values past
        // its end are cut.
        if (offset + size <= payload.size()) {
            record.values.append(valueOf(type, QByteArrayView(payload).sliced(offset, size)));
        } else {
            if (record.whole())
                record.firstCut = int(record.values.size());
            Value cut;
            // What is left of a text or a blob still says something; a cut number does not.
            if (type >= 12) {
                cut.kind = kindOf(type);
                // Once an earlier value was cut, offset may already lie past the end, and the
                // value is left with no bytes.
                if (offset < payload.size())
                    cut.bytes = payload.sliced(offset);
            }
            record.values.append(cut);
        }
        // Offset advances by the declared size even for a cut value, so every value after the
        // first cut one is cut too.
        offset += size;
    }
    return record;
}

} // namespace PageFormat
