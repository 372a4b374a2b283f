#include "RowFinder.h"

#include <algorithm>
#include <sqlite3.h>

using namespace PageFormat;

namespace {

// No sound tree of the program's tables is nearly this deep; a deeper one loops.
constexpr int MaxTreeDepth = 64;
// A record header longer than its part on the page: at most nine bytes for each column of the
// widest table.
constexpr qint64 MaxHeaderSize = 9 * 64;

bool allows(TableShape::Column column, Value::Kind kind)
{
    switch (column) {
    case TableShape::Key:
        return kind == Value::Null;
    case TableShape::Integer:
        return kind == Value::Null || kind == Value::Integer || kind == Value::Real;
    case TableShape::Text:
        return kind == Value::Null || kind == Value::Text || kind == Value::Blob;
    case TableShape::Any:
        break;
    }
    return true;
}

TableShape::Column columnOf(const QString &declaredType, bool key)
{
    // The declared type's affinity, as the engine finds it.
    const QString type = declaredType.toUpper();
    if (key && type == QLatin1String("INTEGER"))
        return TableShape::Key;
    if (type.contains(QLatin1String("INT")))
        return TableShape::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return TableShape::Text;
    return TableShape::Any;
}

bool contains(const QList<KeyRange> &ranges, qint64 key)
{
    return std::any_of(ranges.begin(), ranges.end(), [key](const KeyRange &range) {
        return key > range.after && key <= range.upTo;
    });
}

QString textOf(const Value &value, TextEncoding encoding)
{
    return value.kind == Value::Text ? QString::fromUtf8(utf8Text(value.bytes, encoding))
                                     : QString();
}

} // namespace

QList<KeyRange> mergedRanges(QList<KeyRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const KeyRange &a, const KeyRange &b) { return a.after < b.after; });
    QList<KeyRange> result;
    for (const KeyRange &range : std::as_const(ranges)) {
        if (!result.isEmpty() && range.after <= result.last().upTo) {
            KeyRange &last = result.last();
            last.upTo = qMax(last.upTo, range.upTo);
            last.pages = last.pages > 0 && range.pages > 0 ? last.pages + range.pages : 0;
        } else {
            result.append(range);
        }
    }
    return result;
}

bool TableShape::fits(const SerialTypes &serialTypes) const
{
    if (serialTypes.size() != columns.size())
        return false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!allows(columns.at(i), kindOf(serialTypes.at(i))))
            return false;
    }
    return true;
}

int TableShape::column(const QString &name) const
{
    return int(columnNames.indexOf(name));
}

QList<TableShape> tableShapes(sqlite3 *db, const QStringList &tables)
{
    QList<TableShape> shapes;
    for (const QString &table : tables) {
        sqlite3_stmt *info = nullptr;
        const QByteArray sql = QStringLiteral("pragma table_info(\"%1\")").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &info, nullptr) != SQLITE_OK) {
            sqlite3_finalize(info);
            continue;
        }
        TableShape shape;
        shape.name = table;
        int keys = 0;
        while (sqlite3_step(info) == SQLITE_ROW) {
            shape.columnNames.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))));
            const bool key = sqlite3_column_int(info, 5) > 0;
            keys += key ? 1 : 0;
            shape.columns.append(columnOf(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 2))),
                key));
        }
        sqlite3_finalize(info);
        // Only a key of one integer column is the rowid itself.
        if (keys > 1)
            std::replace(shape.columns.begin(), shape.columns.end(), TableShape::Key,
                         TableShape::Integer);
        if (!shape.columns.isEmpty())
            shapes.append(shape);
    }
    return shapes;
}

Loss lostRows(const FoundTable &table, const QSet<qint64> &stored, qint64 damagedPages)
{
    QList<qint64> keys(stored.begin(), stored.end());
    std::sort(keys.begin(), keys.end());
    const auto storedIn = [&keys](qint64 after, qint64 upTo) {
        return qint64(std::upper_bound(keys.begin(), keys.end(), upTo) -
                      std::upper_bound(keys.begin(), keys.end(), after));
    };
    std::optional<qint64> highest = table.highestKeyGiven;
    if (highest && !keys.isEmpty())
        highest = qMax(*highest, keys.last());

    Loss loss;
    const QList<KeyRange> ranges = mergedRanges(table.unread);
    for (const KeyRange &range : ranges) {
        // Keys are given up to the highest key given so far, and the rows lost lie on the
        // damaged pages: each bounds the rows lost.
        const qint64 after = range.after;
        const qint64 upTo = highest ? qMin(range.upTo, *highest) : range.upTo;
        qint64 count = (range.pages > 0 ? range.pages : damagedPages) * table.rowsPerPage;
        if (upTo != KeyRange::Above)
            count = qMin(count, upTo > after ? upTo - after - storedIn(after, upTo) : 0);
        loss.rows += count;
        loss.exact = loss.exact && count == 0;
    }
    // Rows seen but not brought over, where no range counts them already.
    QSet<qint64> seen = table.leftOut;
    for (auto it = table.rows.keyBegin(); it != table.rows.keyEnd(); ++it)
        seen.insert(*it);
    for (qint64 key : std::as_const(seen)) {
        if (!stored.contains(key) && !contains(ranges, key))
            ++loss.rows;
    }
    return loss;
}

RowFinder::RowFinder(QByteArrayView file, const QList<TableShape> &shapes)
    : m_reader(file)
    , m_encoding(m_reader.encoding())
{
    m_master.name = QStringLiteral("sqlite_master");
    m_master.columnNames = {QStringLiteral("type"), QStringLiteral("name"),
                            QStringLiteral("tbl_name"), QStringLiteral("rootpage"),
                            QStringLiteral("sql")};
    m_master.columns = {TableShape::Text, TableShape::Text, TableShape::Text, TableShape::Integer,
                        TableShape::Text};
    m_sequence.name = QStringLiteral("sqlite_sequence");
    m_sequence.columnNames = {QStringLiteral("name"), QStringLiteral("seq")};
    m_sequence.columns = {TableShape::Text, TableShape::Integer};

    for (const TableShape &shape : shapes) {
        FoundTable table;
        table.shape = shape;
        // The smallest cell: two one-byte varints and a record of one-byte serial types.
        const int smallestCell = qMax(4, 3 + int(shape.columns.size()));
        table.rowsPerPage = (m_reader.usableSize() - 8) / (2 + smallestCell);
        m_tables.append(table);
    }
    m_candidates.resize(m_tables.size());

    readSchema();
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        const quint32 root = m_roots.value(m_tables.at(i).shape.name);
        if (root)
            walkTree(root, m_tables.at(i).shape, &m_tables[i].unread, &m_candidates[i]);
        else
            m_tables[i].unread.append(KeyRange());
    }
    if (const quint32 root = m_roots.value(m_sequence.name))
        walkTree(root, m_sequence, &m_sequenceUnread, &m_sequenceRows);
    else
        m_sequenceUnread.append(KeyRange());
    bool wholeList = false;
    for (quint32 page : m_reader.freelistPages(&wholeList))
        m_free.insert(page);
    scanLoosePages();
    countDamagedPages();
    finish();
}

void RowFinder::readSchema()
{
    QList<KeyRange> unread;
    QMap<qint64, Candidate> rows;
    walkTree(1, m_master, &unread, &rows);
    m_schemaRead = unread.isEmpty();
    // The program's few tables fit on the first page: what is left of it may still name them.
    if (!m_schemaRead)
        carvePage(1, {{&m_master, nullptr, &rows}});
    if (!m_reader.headerRead() && !rows.isEmpty()) {
        for (TextEncoding encoding :
             {TextEncoding::Utf8, TextEncoding::Utf16le, TextEncoding::Utf16be}) {
            const QString type = textOf(rows.first().record.values.at(0), encoding);
            if (type == QLatin1String("table") || type == QLatin1String("index"))
                m_encoding = encoding;
        }
    }
    for (const Candidate &row : std::as_const(rows)) {
        const QList<Value> &values = row.record.values;
        const QString type = textOf(values.at(0), m_encoding);
        const QString name = textOf(values.at(1), m_encoding);
        const qint64 root = values.at(3).integer;
        if (type == QLatin1String("table"))
            m_definitions.append(textOf(values.at(4), m_encoding));
        if ((type != QLatin1String("table") && type != QLatin1String("index")) ||
            values.at(3).kind != Value::Integer || root <= 0 || root > 0x7FFFFFFF ||
            !m_reader.isPageNumber(quint32(root)))
            continue;
        m_roots.insert(name, quint32(root));
        if (type == QLatin1String("table") &&
            textOf(values.at(4), m_encoding)
                .contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
            m_autoIncrement.insert(name);
    }
}

void RowFinder::walkTree(quint32 root, const TableShape &shape, QList<KeyRange> *unread,
                         QMap<qint64, Candidate> *rows)
{
    struct Step
    {
        quint32 page;
        KeyRange keys;
        int depth;
    };
    QList<Step> steps{{root, KeyRange(), 0}};
    QSet<quint32> seen;
    QList<Step> damaged;
    // Every leaf of a tree lies at the same depth: a damaged page there was a leaf.
    int leafDepth = -1;
    while (!steps.isEmpty()) {
        const Step step = steps.takeLast();
        std::optional<TreePage> page;
        if (!seen.contains(step.page) && step.depth <= MaxTreeDepth)
            page = m_reader.treePage(step.page);
        seen.insert(step.page);
        if (!page || (page->type != TableInterior && page->type != TableLeaf)) {
            damaged.append(step);
            continue;
        }
        if (page->type == TableLeaf)
            leafDepth = step.depth;
        // Every key must lie above the one before it and within the keys the parent gave.
        bool sound = page->pointersInRange;
        qint64 last = step.keys.after;
        if (page->type == TableInterior) {
            QList<Step> children;
            for (int offset : std::as_const(page->cells)) {
                const std::optional<ChildCell> cell = m_reader.childCell(page->number, offset);
                if (!cell || cell->key <= last || cell->key > step.keys.upTo) {
                    sound = false;
                    continue;
                }
                children.append({cell->child, {last, cell->key}, step.depth + 1});
                last = cell->key;
            }
            children.append({page->rightChild, {last, step.keys.upTo}, step.depth + 1});
            // Taken in key order.
            std::reverse(children.begin(), children.end());
            steps.append(children);
        } else {
            const KeyRange keys = step.keys;
            for (int offset : std::as_const(page->cells)) {
                const std::optional<RowCell> cell = m_reader.rowCell(page->number, offset);
                if (!cell || cell->key <= last || cell->key > keys.upTo ||
                    !takeCell(*cell, {{&shape, nullptr, rows}}, Source::Tree)) {
                    sound = false;
                    continue;
                }
                last = cell->key;
            }
        }
        // The rows the page should have given may lie anywhere in its keys; the page is read
        // once more, without its cell pointers, with the pages off the trees.
        if (sound)
            m_accounted.insert(page->number);
        else
            damaged.append(step);
    }
    for (Step step : std::as_const(damaged)) {
        step.keys.pages = step.depth == leafDepth ? 1 : 0;
        unread->append(step.keys);
    }
}

bool RowFinder::takeCell(const RowCell &cell, const QList<Target> &targets, Source source)
{
    // The record's header is nearly always on the page; a long one is read with the rest.
    std::optional<SerialTypes> types = serialTypes(cell.local, cell.payloadSize);
    std::optional<Payload> payload;
    qsizetype at = 0;
    const std::optional<qint64> headerSize = readVarint(cell.local, &at);
    if (!types && headerSize && *headerSize > cell.local.size() && *headerSize <= MaxHeaderSize) {
        payload = m_reader.readPayload(cell);
        types = serialTypes(payload->bytes, cell.payloadSize);
    }
    if (!types)
        return false;
    for (const Target &target : targets) {
        if (!target.shape->fits(*types) || (target.keys && !contains(*target.keys, cell.key)))
            continue;
        if (!payload)
            payload = m_reader.readPayload(cell);
        std::optional<Record> record = decodeRecord(payload->bytes, cell.payloadSize);
        if (!record)
            return false;
        for (quint32 overflow : std::as_const(payload->overflowPages))
            m_accounted.insert(overflow);
        takeRow(target.rows, *target.shape, cell.key, std::move(*record), source);
        return true;
    }
    return false;
}

void RowFinder::carvePage(quint32 number, const QList<Target> &targets)
{
    const int end = int(qMin<qsizetype>(m_reader.usableSize(), m_reader.page(number).size()));
    for (int offset = number == 1 ? 108 : 8; offset < end;) {
        const std::optional<RowCell> cell = m_reader.rowCell(number, offset);
        const bool taken = cell && takeCell(*cell, targets, Source::Loose);
        offset += taken ? cell->size : 1;
    }
}

void RowFinder::scanLoosePages()
{
    // Only where a table's tree left keys unread: elsewhere a row off the tree is an old copy.
    // Pages on the freelist are searched too: a page is freed whole when its rows move to
    // another one, so its old copies may be all that is left of a row.
    QList<Target> targets;
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        if (!m_tables.at(i).unread.isEmpty())
            targets.append({&m_tables.at(i).shape, &m_tables.at(i).unread, &m_candidates[i]});
    }
    if (!m_sequenceUnread.isEmpty())
        targets.append({&m_sequence, &m_sequenceUnread, &m_sequenceRows});
    // Pages that still read as table leaves first: the overflow pages of their rows need no
    // search then.
    QList<quint32> others;
    for (quint32 number = 1; !targets.isEmpty() && number <= m_reader.pagesInFile(); ++number) {
        if (m_accounted.contains(number))
            continue;
        const std::optional<TreePage> page = m_reader.treePage(number);
        if (page && page->type == TableLeaf)
            carvePage(number, targets);
        else
            others.append(number);
    }
    for (quint32 number : std::as_const(others)) {
        if (!m_accounted.contains(number))
            carvePage(number, targets);
    }
}

void RowFinder::takeRow(QMap<qint64, Candidate> *rows, const TableShape &shape, qint64 key,
                        Record record, Source source)
{
    auto found = rows->find(key);
    if (found == rows->end()) {
        rows->insert(key, {std::move(record), source});
        return;
    }
    const Candidate &kept = *found;
    bool better = false;
    if (source != kept.source) {
        better = source == Source::Tree;
    } else if (record.whole() != kept.record.whole()) {
        better = record.whole();
    } else {
        // Two copies of a note: the one changed last. The stored time sorts as text.
        const int changed = shape.column(QStringLiteral("dtChange"));
        better = shape.name == QLatin1String("objects") && changed >= 0 &&
                 record.values.at(changed).bytes > kept.record.values.at(changed).bytes;
    }
    if (better)
        *found = {std::move(record), source};
}

void RowFinder::finish()
{
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        FoundTable &table = m_tables[i];
        // A note that had text of which nothing could be read is left out: it would come back
        // blank.
        const int text = table.shape.name == QLatin1String("objects")
                             ? table.shape.column(QStringLiteral("data"))
                             : -1;
        for (auto it = m_candidates.at(i).begin(); it != m_candidates.at(i).end(); ++it) {
            const Record &row = it->record;
            if (!row.whole() && text >= row.firstCut && row.values.at(text).kind != Value::Null &&
                row.values.at(text).bytes.isEmpty())
                table.leftOut.insert(it.key());
            else
                table.rows.insert(it.key(), row);
        }
    }
    m_candidates.clear();
    for (const Candidate &row : std::as_const(m_sequenceRows)) {
        const QString name = textOf(row.record.values.at(0), m_encoding);
        const Value &seq = row.record.values.at(1);
        for (FoundTable &table : m_tables) {
            if (table.shape.name == name && seq.kind == Value::Integer)
                table.highestKeyGiven =
                    qMax(table.highestKeyGiven.value_or(seq.integer), seq.integer);
        }
    }
    // A table whose keys sqlite_sequence keeps has its row there from its first row on: when
    // the whole of it was read, a table without one never held a row.
    if (!m_schemaRead || !m_sequenceUnread.isEmpty())
        return;
    for (FoundTable &table : m_tables) {
        if (!table.highestKeyGiven && m_autoIncrement.contains(table.shape.name))
            table.highestKeyGiven = 0;
    }
}

bool RowFinder::readsWhole(quint32 number) const
{
    const std::optional<TreePage> page = m_reader.treePage(number);
    if (!page || !page->pointersInRange)
        return false;
    if (page->type != TableLeaf)
        return true;
    QList<const TableShape *> shapes{&m_master, &m_sequence};
    for (const FoundTable &table : m_tables)
        shapes.append(&table.shape);
    for (int offset : std::as_const(page->cells)) {
        const std::optional<RowCell> cell = m_reader.rowCell(number, offset);
        const std::optional<SerialTypes> types =
            cell ? serialTypes(cell->local, cell->payloadSize) : std::nullopt;
        if (!types || std::none_of(shapes.begin(), shapes.end(), [&types](const TableShape *shape) {
                return shape->fits(*types);
            }))
            return false;
    }
    return true;
}

void RowFinder::countDamagedPages()
{
    // Page 1 holds the table list, never a row.
    for (quint32 number = 2; number <= m_reader.pagesInFile(); ++number) {
        if (!m_accounted.contains(number) && !m_free.contains(number) && !readsWhole(number))
            m_damaged.insert(number);
    }
    m_damagedPages = m_damaged.size() + m_reader.pageCount() - m_reader.pagesInFile();
}

bool RowFinder::isDamaged(quint32 number) const
{
    return number > m_reader.pagesInFile() ? number <= m_reader.pageCount()
                                           : m_damaged.contains(number);
}

qint64 RowFinder::damagedPages(const QString &table) const
{
    qint64 pages = m_damagedPages;
    // Each page is the root of one tree: the root of another holds no row of this table. Only a
    // table list read whole tells which page is whose.
    if (!m_schemaRead)
        return pages;
    QSet<quint32> otherRoots;
    for (auto root = m_roots.begin(); root != m_roots.end(); ++root) {
        if (root.key() != table && root.value() != m_roots.value(table) && isDamaged(root.value()))
            otherRoots.insert(root.value());
    }
    return pages - otherRoots.size();
}
