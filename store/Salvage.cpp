/*
 * Copies what can still be read of a damaged notes file into a fresh database, and tells notes
 * files from other files. The program's table shapes come from its own schema, run in a memory
 * database; RowFinder uses them to pick rows out of the raw file bytes. storeRows inserts each row
 * under its old key, and keepHighestKey raises sqlite_sequence, all in one transaction on the
 * target. Losses are counted and logged only after the commit. fileKind lets the engine judge a
 * file first and falls back to RowFinder only when the engine cannot read it.
 */
#include "Salvage.h"

#include "DbBuilder.h"
#include "Errors.h"
#include "RowFinder.h"
#include "StoreLog.h"
#include "TConnection.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <sqlite3.h>

using namespace PageFormat;

namespace {

// Embedded quotes are doubled, so a"b becomes "a""b" and any name can be used as an identifier.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString errorOf(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Owns one prepared statement and finalizes it on destruction; copying is deleted so it is
// finalized exactly once. A failed prepare leaves it null, which callers test with ok() before
// stepping.
class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// The bytes of a file, mapped while the object lives when the system allows, else read.
class FileBytes
{
public:
    // ok() only says the file opened; an empty file maps nothing and reads as an empty view.
    explicit FileBytes(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_ok = true;
        // A file of size zero is not mapped; the map, when made, lives as long as m_file, which
        // this object owns.
        if (const uchar *mapped = m_file.size() > 0 ? m_file.map(0, m_file.size()) : nullptr)
            m_view = QByteArrayView(mapped, m_file.size());
        else
            m_view = m_read = m_file.readAll();
    }
    bool ok() const { return m_ok; }
    QString errorString() const { return m_file.errorString(); }
    QByteArrayView view() const { return m_view; }

private:
    QFile m_file;
    QByteArray m_read;
    QByteArrayView m_view;
    bool m_ok = false;
};

// Every table the program defines, without the engine's own.
QStringList programTables(sqlite3 *db)
{
    QStringList tables;
    // The built-in like is caseless, so any name starting with sqlite in any case is left out; the
    // order by name fixes the order of the shapes.
    Statement list(db, QStringLiteral("select name from sqlite_master where type='table' and "
                                      "name not like 'sqlite%' order by name"));
    while (list.ok() && sqlite3_step(list.get()) == SQLITE_ROW)
        tables.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 0))));
    return tables;
}

// Texts stored in the file's encoding are converted to UTF-8; SQLITE_TRANSIENT makes SQLite copy
// them, since the converted array dies at the end of the case.
void bind(sqlite3_stmt *statement, int position, const Value &value, TextEncoding encoding)
{
    switch (value.kind) {
    case Value::Null:
        sqlite3_bind_null(statement, position);
        break;
    case Value::Integer:
        sqlite3_bind_int64(statement, position, value.integer);
        break;
    case Value::Real:
        sqlite3_bind_double(statement, position, value.real);
        break;
    case Value::Text: {
        const QByteArray text = utf8Text(value.bytes, encoding);
        sqlite3_bind_text64(statement, position, text.constData(), sqlite3_uint64(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Value::Blob:
        // An empty blob is bound as a zero-length blob, so the column holds a blob and not a null.
        if (value.bytes.isEmpty())
            sqlite3_bind_zeroblob(statement, position, 0);
        else
            sqlite3_bind_blob64(statement, position, value.bytes.constData(),
                                sqlite3_uint64(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
}

// Stores the rows found of one table under their keys; the keys stored.
QSet<qint64> storeRows(sqlite3 *to, const FoundTable &table, TextEncoding encoding)
{
    QSet<qint64> stored;
    const TableShape &shape = table.shape;
    // The rowid comes first. Key columns alias it and are null in the record, so they are skipped.
    // positions maps each later parameter to its record column. For example, for (id Key, title
    // Text, n Integer) the columns are rowid, "title", "n" with positions [1, 2].
    QStringList columns{QStringLiteral("rowid")};
    QList<int> positions;
    for (qsizetype i = 0; i < shape.columns.size(); ++i) {
        if (shape.columns.at(i) != TableShape::Key) {
            columns.append(quoted(shape.columnNames.at(i)));
            positions.append(int(i));
        }
    }
    // The first ? binds the rowid and each repeated ", ?" binds one of positions, so three columns
    // give values (?, ?, ?).
    Statement insert(to, QStringLiteral("insert into %1 (%2) values (?%3)")
                             .arg(quoted(shape.name), columns.join(QStringLiteral(", ")),
                                  QStringLiteral(", ?").repeated(positions.size())));
    if (!insert.ok()) {
        qCWarning(lcStore, "%s cannot be written: %s", qPrintable(shape.name),
                  qPrintable(errorOf(to)));
        return stored;
    }
    // A row that the insert refuses is logged and left out of stored; the other rows are still
    // written.
    for (auto row = table.rows.begin(); row != table.rows.end(); ++row) {
        sqlite3_bind_int64(insert.get(), 1, row.key());
        for (qsizetype i = 0; i < positions.size(); ++i)
            bind(insert.get(), int(i) + 2, row->values.at(positions.at(i)), encoding);
        if (sqlite3_step(insert.get()) == SQLITE_DONE)
            stored.insert(row.key());
        else
            qCWarning(lcStore, "%s: the row of key %lld was read but cannot be stored: %s",
                      qPrintable(shape.name), row.key(), qPrintable(errorOf(to)));
        // Resetting lets the statement run again; every parameter is bound anew for each row.
        sqlite3_reset(insert.get());
    }
    return stored;
}

// The result is nullopt when the query cannot be prepared, yields no row, or yields null, as max
// over an empty table does.
std::optional<qint64> integerOf(sqlite3 *db, const char *sql)
{
    Statement read(db, QString::fromLatin1(sql));
    if (!read.ok() || sqlite3_step(read.get()) != SQLITE_ROW ||
        sqlite3_column_type(read.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(read.get(), 0);
}

// The table's highest key given so far becomes at least highest, so that the keys of rows that
// were lost are never given again.
void keepHighestKey(sqlite3 *to, const QString &table, qint64 highest)
{
    // The update comes first and max(seq, ?) never lowers a key. The insert runs only when the
    // update ran and changed no row, meaning the table had no entry yet. A statement that fails to
    // prepare or step ends the function.
    Statement update(to, QStringLiteral("update sqlite_sequence set seq=max(seq, ?) where name=?"));
    Statement insert(to, QStringLiteral("insert into sqlite_sequence (seq, name) values (?, ?)"));
    const QByteArray name = table.toUtf8();
    for (Statement *statement : {&update, &insert}) {
        if (!statement->ok())
            return;
        sqlite3_bind_int64(statement->get(), 1, highest);
        sqlite3_bind_text(statement->get(), 2, name.constData(), int(name.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(statement->get()) != SQLITE_DONE || sqlite3_changes(to) > 0)
            return;
    }
}

bool execute(sqlite3 *db, const char *sql, QString *error)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    *error = errorOf(db);
    return false;
}

void logDamage(const FoundTable &table, const Loss &loss)
{
    // after is exclusive, so the range (40, 90] is reported as keys 41 to 90, and (0, Above] as
    // the whole tree.
    for (const KeyRange &range : mergedRanges(table.unread)) {
        if (range.after <= 0 && range.upTo == KeyRange::Above)
            qCWarning(lcStore, "%s: its tree cannot be read; its rows are searched page by page.",
                      qPrintable(table.shape.name));
        else if (range.upTo == KeyRange::Above)
            qCWarning(lcStore, "%s: the rows from key %lld on are searched page by page.",
                      qPrintable(table.shape.name), range.after + 1);
        else
            qCWarning(lcStore, "%s: the rows of keys %lld to %lld are searched page by page.",
                      qPrintable(table.shape.name), range.after + 1, range.upTo);
    }
    if (loss.rows > 0)
        qCWarning(lcStore, "%s: rows that could not be read: %s%lld.", qPrintable(table.shape.name),
                  loss.exact ? "" : "at most ", loss.rows);
}

// The shapes of the program's tables, from its own table definitions.
QList<TableShape> programShapes()
{
    // Any failure gives an empty list of shapes, and with it no rows found. sqlite3_close is
    // called even when open failed, because a failed open may still return a handle.
    QFile schema(QStringLiteral(":/store/schema.sql"));
    sqlite3 *db = nullptr;
    QList<TableShape> shapes;
    if (schema.open(QIODevice::ReadOnly) && sqlite3_open(":memory:", &db) == SQLITE_OK &&
        sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        shapes = tableShapes(db, programTables(db));
    sqlite3_close(db);
    return shapes;
}

bool copyRows(const QString &source, sqlite3 *to, SalvageCount *count, QString *error)
{
    // bytes must outlive finder, which reads from its view.
    const FileBytes bytes(source);
    if (!bytes.ok()) {
        *error = QStringLiteral("cannot read %1: %2").arg(source, bytes.errorString());
        return false;
    }
    const RowFinder finder(bytes.view(), programShapes());
    const TextEncoding encoding = finder.encoding();
    // All inserts and key updates share one transaction. If begin fails, nothing is written; if
    // commit fails, the caller removes the target.
    if (!execute(to, "begin", error))
        return false;
    // The nth set holds the keys stored for the nth table of finder.tables().
    QList<QSet<qint64>> stored;
    for (const FoundTable &table : finder.tables()) {
        stored.append(storeRows(to, table, encoding));
        // A table that never held a row has no key to keep.
        if (table.highestKeyGiven.value_or(0) > 0)
            keepHighestKey(to, table.shape.name, *table.highestKeyGiven);
    }
    // Pictures name their note by its key: a lost note's key stays taken.
    if (const std::optional<qint64> named = integerOf(to, "select max(nid_object) from pictures"))
        keepHighestKey(to, QStringLiteral("objects"), *named);
    if (!execute(to, "commit", error))
        return false;

    // A loss is measured against the keys actually stored, together with how many pages may hold
    // rows of the table.
    QList<Loss> losses;
    for (qsizetype i = 0; i < finder.tables().size(); ++i) {
        const FoundTable &table = finder.tables().at(i);
        const Loss loss = lostRows(table, stored.at(i), finder.damagedPages(table.shape.name));
        losses.append(loss);
        count->rows += stored.at(i).size();
        for (auto row = table.rows.begin(); row != table.rows.end(); ++row)
            count->rowsInPart += !row->whole() && stored.at(i).contains(row.key()) ? 1 : 0;
        count->lostRows += loss.rows;
        // The total is exact only if every table's loss is exact.
        count->lostExact = count->lostExact && loss.exact;
        if (table.shape.name == QLatin1String("objects"))
            count->notes = stored.at(i).size();
    }
    // Where the file gave nothing, there is no damage to tell apart.
    if (count->rows > 0) {
        if (!finder.schemaRead())
            qCWarning(lcStore, "the table list of %s cannot be read whole.", qPrintable(source));
        for (qsizetype i = 0; i < finder.tables().size(); ++i)
            logDamage(finder.tables().at(i), losses.at(i));
    }
    return true;
}

} // namespace

// Counts go into a local first, so *count stays untouched on failure. A file that gave no row at
// all counts as a failure. Every failure removes the target, and count and error may be null.
bool salvageDatabase(const QString &source, const QString &target, SalvageCount *count,
                     QString *error)
{
    SalvageCount counted;
    QString why;
    bool ok = buildProgramDatabase(target, &why);
    if (ok) {
        try {
            // Opening the connection may throw EDatabaseError, which is turned into the reason
            // string.
            TConnection to(target);
            ok = copyRows(source, to.handle(), &counted, &why);
        } catch (const EDatabaseError &e) {
            ok = false;
            why = e.message();
        }
    }
    if (ok && counted.rows == 0) {
        ok = false;
        why = QStringLiteral("nothing could be read from %1").arg(source);
    }
    if (!ok) {
        QFile::remove(target);
        if (error)
            *error = why;
        return false;
    }
    if (count)
        *count = counted;
    return true;
}

bool isSalvageable(const QString &path)
{
    const FileBytes bytes(path);
    if (!bytes.ok())
        return false;
    const RowFinder finder(bytes.view(), programShapes());
    // True as soon as any program table has at least one row found.
    return std::any_of(finder.tables().begin(), finder.tables().end(),
                       [](const FoundTable &table) { return !table.rows.isEmpty(); });
}

namespace {

// Names compare caselessly, as SQL identifiers do; column kinds must match exactly and in order.
bool sameShape(const TableShape &a, const TableShape &b)
{
    if (a.name.compare(b.name, Qt::CaseInsensitive) != 0 || a.columns != b.columns ||
        a.columnNames.size() != b.columnNames.size())
        return false;
    for (qsizetype i = 0; i < a.columnNames.size(); ++i) {
        if (a.columnNames.at(i).compare(b.columnNames.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Whether shapes (as a file defines the program's tables) are the program's own: all of them,
// or, from a list read in part, those that could be read, at least one.
bool programsOwn(const QList<TableShape> &shapes, const QList<TableShape> &program, bool whole)
{
    // Each shape must equal one of the program's. With a whole list the counts must agree too: of
    // five program tables, two matching shapes pass from a list read in part but not from a whole
    // list.
    if (shapes.isEmpty() || (whole && shapes.size() != program.size()))
        return false;
    return std::all_of(shapes.begin(), shapes.end(), [&program](const TableShape &shape) {
        return std::any_of(program.begin(), program.end(),
                           [&shape](const TableShape &own) { return sameShape(shape, own); });
    });
}

QStringList namesOf(const QList<TableShape> &shapes)
{
    QStringList names;
    for (const TableShape &shape : shapes)
        names.append(shape.name);
    return names;
}

// Only what makes a table passes: a definition read from a file is outside input, and in
// particular it must not select, attach or change anything but the table list. (The columns and
// functions that a definition's checks name are read and run only when rows are written.)
int onlyTables(void *, int action, const char *table, const char *, const char *, const char *)
{
    const bool list = table && qstrcmp(table, "sqlite_master") == 0;
    return action == SQLITE_CREATE_TABLE || action == SQLITE_READ || action == SQLITE_FUNCTION ||
                   ((action == SQLITE_INSERT || action == SQLITE_UPDATE) && list)
               ? SQLITE_OK
               : SQLITE_DENY;
}

// The shapes that the table definitions found in a file give the program's tables.
QList<TableShape> definedShapes(const QStringList &definitions, const QStringList &names)
{
    sqlite3 *db = nullptr;
    QList<TableShape> shapes;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
        sqlite3_set_authorizer(db, onlyTables, nullptr);
        for (const QString &definition : definitions) {
            // One statement, all of the text.
            const QByteArray sql = definition.toUtf8();
            sqlite3_stmt *create = nullptr;
            const char *rest = nullptr;
            // A definition is run only when it prepares and nothing but whitespace follows its
            // first statement. A definition that fails is skipped and the others still run.
            if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &create, &rest) ==
                    SQLITE_OK &&
                create && QByteArray(rest).trimmed().isEmpty())
                sqlite3_step(create);
            sqlite3_finalize(create);
        }
        // The authorizer is removed first, so that tableShapes's own queries on the memory
        // database are not denied.
        sqlite3_set_authorizer(db, nullptr, nullptr);
        shapes = tableShapes(db, names);
    }
    sqlite3_close(db);
    return shapes;
}

} // namespace

FileKind fileKind(const QString &path)
{
    const FileBytes bytes(path);
    if (!bytes.ok())
        return FileKind::Unreadable;
    const QList<TableShape> program = programShapes();
    const QStringList names = namesOf(program);

    // As a file that does not change: the engine then leaves nothing beside it (the log files of
    // another program's database in write-ahead log mode, which a reader would make).
    sqlite3 *db = nullptr;
    // A file URI keeps special characters in the path intact; immutable=1 with read-only mode
    // keeps the engine from writing anything next to the file.
    const QByteArray immutable =
        QUrl::fromLocalFile(path).toEncoded() + QByteArrayLiteral("?immutable=1");
    int read = sqlite3_open_v2(immutable.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                               nullptr);
    QList<TableShape> shapes;
    if (read == SQLITE_OK)
        read = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (read == SQLITE_OK)
        shapes = tableShapes(db, names);
    sqlite3_close(db);
    if (read == SQLITE_OK)
        return programsOwn(shapes, program, true) ? FileKind::Notes : FileKind::Other;
    // A file that is busy or locked now is reported as unreadable rather than guessed at by the
    // page reader.
    if (read == SQLITE_BUSY || read == SQLITE_LOCKED)
        return FileKind::Unreadable;

    // The engine cannot read the file: damaged, or no database at all.
    const RowFinder finder(bytes.view(), program);
    shapes = definedShapes(finder.tableDefinitions(), names);
    // The file's own definitions decide when any of them gave a shape or the list was read whole.
    // A whole list that defines none of the program's tables therefore gives Other.
    if (!shapes.isEmpty() || finder.schemaRead())
        return programsOwn(shapes, program, finder.schemaRead()) ? FileKind::Notes
                                                                 : FileKind::Other;
    const auto notes =
        std::find_if(finder.tables().begin(), finder.tables().end(), [](const FoundTable &table) {
            return table.shape.name == QLatin1String("objects");
        });
    // Only when nothing of the list could be read do found rows of objects make the file a notes
    // file.
    return notes != finder.tables().end() && !notes->rows.isEmpty() ? FileKind::Notes
                                                                    : FileKind::Other;
}
