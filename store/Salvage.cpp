#include "Salvage.h"

#include "DbBuilder.h"
#include "Errors.h"
#include "StoreLog.h"
#include "TConnection.h"

#include <QFile>
#include <QStringList>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace {

using Key = qint64;
constexpr Key LowestKey = std::numeric_limits<Key>::min();
constexpr Key HighestKey = std::numeric_limits<Key>::max();
// Past a damaged place the next readable key is looked for key by key this far (rows between two
// damaged pages close together are found so), then by doubling and halving steps.
constexpr quint64 KeyByKeyLimit = 10000;

Key plus(Key key, quint64 step)
{
    const quint64 room = quint64(HighestKey) - quint64(key);
    return step >= room ? HighestKey : Key(quint64(key) + step);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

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
    // Puts the statement back in its first state; the values stay bound.
    void reset() { sqlite3_reset(m_statement); }

private:
    sqlite3_stmt *m_statement = nullptr;
};

QString errorOf(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The column names of a table, the key first when it has one (its rowid under a name of its
// own); empty when the table cannot be read.
QStringList columnsOf(sqlite3 *db, const QString &table, QString *key)
{
    QStringList columns;
    Statement info(db, QStringLiteral("pragma table_info(%1)").arg(quoted(table)));
    if (!info.ok())
        return columns;
    int keyColumns = 0;
    QString keyName;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 1)));
        const QString type =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 2)));
        columns.append(name);
        if (sqlite3_column_int(info.get(), 5) > 0) {
            ++keyColumns;
            if (type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
                keyName = name;
        }
    }
    if (key && keyColumns == 1)
        *key = keyName;
    return columns;
}

// The highest key given so far in a table, when the file still tells it.
std::optional<Key> highestKeyGiven(sqlite3 *db, const QString &table)
{
    Statement read(db, QStringLiteral("select seq from sqlite_sequence where name=?"));
    if (!read.ok())
        return std::nullopt;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(read.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(read.get()) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(read.get(), 0);
}

// Copies the rows of one table that can be read, in key order.
class TableCopy
{
public:
    TableCopy(sqlite3 *from, sqlite3 *to, const QString &table, const QStringList &columns)
        : m_table(table)
        , m_read(from, QStringLiteral("select rowid, %1 from %2 where rowid>=? order by rowid")
                           .arg(quotedList(columns), quoted(table)))
        , m_write(to, QStringLiteral("insert into %1 (rowid, %2) values (?%3)")
                          .arg(quoted(table), quotedList(columns),
                               QStringLiteral(", ?").repeated(columns.size())))
        , m_columns(int(columns.size()))
        , m_from(from)
    {
    }

    bool ok() const { return m_read.ok() && m_write.ok(); }
    qint64 copied() const { return m_copied; }
    qint64 lost() const { return m_lost; }

    void run()
    {
        Key start = LowestKey;
        for (;;) {
            Key last = 0;
            bool readAny = false;
            int rc = SQLITE_OK;
            sqlite3_bind_int64(m_read.get(), 1, start);
            while ((rc = sqlite3_step(m_read.get())) == SQLITE_ROW) {
                last = sqlite3_column_int64(m_read.get(), 0);
                readAny = true;
                copyRow();
            }
            m_read.reset();
            if (rc == SQLITE_DONE)
                return;
            if (readAny || start != LowestKey)
                qCWarning(lcStore, "%s: reading from key %lld on stopped: %s", qPrintable(m_table),
                          readAny ? last + 1 : start, qPrintable(errorOf(m_from)));
            else
                qCWarning(lcStore, "%s: reading stopped at once: %s", qPrintable(m_table),
                          qPrintable(errorOf(m_from)));
            if (readAny ? last == HighestKey : start == HighestKey)
                return;
            // The first key that was not read, and the first worth trying (start itself just
            // failed when no row came).
            const Key unread = readAny ? last + 1 : start;
            const std::optional<Key> resume = nextReadable(readAny ? unread : start + 1);
            if (!resume) {
                qCWarning(lcStore, "%s: no row can be read after that.", qPrintable(m_table));
                m_lost += keysLostFrom(unread);
                return;
            }
            qCWarning(lcStore, "%s: reading goes on from key %lld.", qPrintable(m_table), *resume);
            m_lost += qMax<Key>(*resume - qMax<Key>(unread, 1), 0);
            start = *resume;
        }
    }

private:
    static QString quotedList(const QStringList &names)
    {
        QStringList list;
        for (const QString &name : names)
            list.append(quoted(name));
        return list.join(QStringLiteral(", "));
    }

    void copyRow()
    {
        sqlite3_stmt *write = m_write.get();
        for (int i = 0; i <= m_columns; ++i)
            sqlite3_bind_value(write, i + 1, sqlite3_column_value(m_read.get(), i));
        if (sqlite3_step(write) == SQLITE_DONE) {
            ++m_copied;
        } else {
            ++m_lost;
            qCWarning(lcStore, "%s: the row of key %lld read but not stored: %s",
                      qPrintable(m_table), sqlite3_column_int64(m_read.get(), 0),
                      qPrintable(errorOf(sqlite3_db_handle(write))));
        }
        sqlite3_reset(write);
    }

    // Whether reading from key on gives its first row (or the end) without an error.
    bool readable(Key key)
    {
        sqlite3_bind_int64(m_read.get(), 1, key);
        const int rc = sqlite3_step(m_read.get());
        m_read.reset();
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    // The smallest key from first on where reading can start again.
    std::optional<Key> nextReadable(Key first)
    {
        const Key keyByKeyEnd = plus(first, KeyByKeyLimit);
        for (Key key = first;; ++key) {
            if (readable(key))
                return key;
            if (key == keyByKeyEnd)
                break;
        }
        // Far beyond: a readable key by doubling steps, then the first one by halving back.
        Key unreadable = keyByKeyEnd;
        for (quint64 step = 1;; step = qMin(step * 2, quint64(HighestKey))) {
            if (unreadable == HighestKey)
                return std::nullopt;
            const Key probe = plus(unreadable, step);
            if (!readable(probe)) {
                unreadable = probe;
                continue;
            }
            Key found = probe;
            while (quint64(found) - quint64(unreadable) > 1) {
                const Key middle = plus(unreadable, (quint64(found) - quint64(unreadable)) / 2);
                if (readable(middle))
                    found = middle;
                else
                    unreadable = middle;
            }
            return found;
        }
    }

    // Nothing can be read from key unread on: the rows there are up to the highest key given.
    qint64 keysLostFrom(Key unread) const
    {
        const std::optional<Key> highest = highestKeyGiven(m_from, m_table);
        const Key first = qMax<Key>(unread, 1);
        // Without the highest key, at least the row that stopped the reading counts.
        return highest ? qMax<Key>(*highest - first + 1, 0) : 1;
    }

    QString m_table;
    Statement m_read;
    Statement m_write;
    int m_columns;
    sqlite3 *m_from;
    qint64 m_copied = 0;
    qint64 m_lost = 0;
};

// Every table the program defines, without SQLite's own.
QStringList programTables(sqlite3 *db)
{
    QStringList tables;
    Statement list(db, QStringLiteral("select name from sqlite_master where type='table' and "
                                      "name not like 'sqlite%' order by name"));
    while (list.ok() && sqlite3_step(list.get()) == SQLITE_ROW)
        tables.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 0))));
    return tables;
}

// The new table's highest key given so far becomes at least the old one's, so that the keys of
// rows that were lost are never given again (their pictures would join another note).
void keepHighestKey(sqlite3 *from, sqlite3 *to, const QString &table)
{
    const std::optional<Key> highest = highestKeyGiven(from, table);
    if (!highest)
        return;
    Statement update(to, QStringLiteral("update sqlite_sequence set seq=max(seq, ?) where name=?"));
    Statement insert(to, QStringLiteral("insert into sqlite_sequence (seq, name) values (?, ?)"));
    const QByteArray name = table.toUtf8();
    for (Statement *statement : {&update, &insert}) {
        if (!statement->ok())
            return;
        sqlite3_bind_int64(statement->get(), 1, *highest);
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

bool copyTables(TConnection &source, TConnection &target, SalvageCount *count, QString *error)
{
    sqlite3 *from = source.handle();
    sqlite3 *to = target.handle();
    if (!execute(to, "begin", error))
        return false;
    for (const QString &table : programTables(to)) {
        const QStringList present = columnsOf(from, table, nullptr);
        if (present.isEmpty()) {
            qCWarning(lcStore, "%s cannot be read: %s", qPrintable(table),
                      qPrintable(errorOf(from)));
            continue;
        }
        QString key;
        QStringList columns;
        // The key column is the rowid itself, copied as such.
        for (const QString &column : columnsOf(to, table, &key)) {
            if (column != key && present.contains(column, Qt::CaseInsensitive))
                columns.append(column);
        }
        TableCopy copy(from, to, table, columns);
        if (!copy.ok()) {
            qCWarning(lcStore, "%s cannot be copied: %s", qPrintable(table),
                      qPrintable(errorOf(from)));
            continue;
        }
        copy.run();
        keepHighestKey(from, to, table);
        count->rows += copy.copied();
        count->lostRows += copy.lost();
        if (table == QLatin1String("objects"))
            count->notes = copy.copied();
    }
    return execute(to, "commit", error);
}

} // namespace

bool salvageDatabase(const QString &source, const QString &target, SalvageCount *count,
                     QString *error)
{
    SalvageCount counted;
    QString why;
    bool ok = buildProgramDatabase(target, &why);
    if (ok) {
        try {
            TConnection from(source);
            TConnection to(target);
            ok = copyTables(from, to, &counted, &why);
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
