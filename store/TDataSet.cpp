/*
 * TDataSet runs CommandText with Parameters on the connection's kept statement, reads every row
 * into memory as QVariants and walks them with a cursor. TField is a small handle, a data set and
 * a column index, that reads through value() and writes through setValue(). Edit and Append fill
 * an edit buffer and mark each column set. Post turns the marked columns into an insert or update
 * on the single table named in CommandText, keyed by that table's primary key, and reads the row
 * back into memory. Open must come before navigation or editing, and Edit or Append before
 * SetValue.
 */
#include "TDataSet.h"

#include "Errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace {

// Goes by the storage class of the value in this row, not the declared type: integers become
// qlonglong, text is decoded as UTF-8 by its byte count so zero bytes inside are kept, and null
// becomes an invalid QVariant.
QVariant columnValue(SQLite::Column column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(column.getInt64()));
    case SQLITE_FLOAT:
        return QVariant(column.getDouble());
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(column.getText(), column.getBytes()));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes()));
    default:
        return QVariant();
    }
}

// Doubles each double quote inside and wraps the name in double quotes, so a"b becomes "a""b";
// with double-quoted strings off on the connection this always reads as an identifier.
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

// ---- TField ----

TField::TField(TDataSet *dataSet, int index)
    : m_dataSet(dataSet)
    , m_index(index)
{
}

QString TField::FieldName() const
{
    return m_dataSet->m_columns.at(m_index);
}

// While the data set is in Edit or Append this is the edit buffer's value, otherwise the current
// row's.
QVariant TField::AsVariant() const
{
    return m_dataSet->value(m_index);
}

bool TField::IsNull() const
{
    return AsVariant().isNull();
}

// Text is trimmed and parsed, so " 42 " gives 42 and "4x" raises; other values go through
// toLongLong and are cut to int. A true bound by bindValues is stored as -1 and reads back as -1.
int TField::AsInteger() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const int result = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value for field %2.")
                                     .arg(v.toString(), FieldName()));
        return result;
    }
    return static_cast<int>(v.toLongLong());
}

QString TField::AsString() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Text in the stored form is tried first, then ISO 8601; text fitting neither gives an invalid
// QDateTime, not an error.
QDateTime TField::AsDateTime() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return QDateTime();
    return storedToDateTime(v.toString());
}

QByteArray TField::SaveToBytes() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return QByteArray();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

// QSaveFile replaces path only on commit, so a failed write leaves an existing file as it was.
void TField::SaveToFile(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(SaveToBytes()) < 0 || !file.commit())
        throw EDatabaseError(
            QStringLiteral("Cannot write the file \"%1\": %2").arg(path, file.errorString()));
}

void TField::LoadFromBytes(const QByteArray &bytes)
{
    // An empty blob stays a (zero-length) blob, not null.
    SetValue(QVariant(bytes.isNull() ? QByteArray("") : bytes));
}

// Needs Edit or Append like SetValue; an unreadable file raises before the buffer is touched.
void TField::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(
            QStringLiteral("Cannot read the file \"%1\": %2").arg(path, file.errorString()));
    LoadFromBytes(file.readAll());
}

// The column is marked even when the value equals the old one, so Post writes it.
void TField::SetValue(const QVariant &value)
{
    m_dataSet->setValue(m_index, value);
}

void TField::Clear()
{
    SetValue(QVariant());
}

// ---- TDataSet ----

TDataSet::TDataSet(std::shared_ptr<TConnection> connection)
    : m_connection(std::move(connection))
{
}

TDataSet::~TDataSet() = default;

void TDataSet::Open()
{
    // Closing first means a failure below leaves the data set inactive with no rows, never
    // half-filled.
    Close();
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("The data set has no connection."));
    try {
        // When this handle goes at the end of the block, the kept statement is reset and its
        // bindings cleared.
        const auto prepared = m_connection->prepare(CommandText);
        SQLite::Statement &query = *prepared;
        // A wrong number of Parameters raises EDatabaseError, which passes the catch below
        // unchanged.
        bindValues(query, Parameters);
        const int count = query.getColumnCount();
        QStringList columns;
        for (int i = 0; i < count; ++i)
            columns.append(QString::fromUtf8(query.getColumnName(i)));
        QList<QList<QVariant>> rows;
        while (query.executeStep()) {
            QList<QVariant> row;
            row.reserve(count);
            for (int i = 0; i < count; ++i)
                row.append(columnValue(query.getColumn(i)));
            rows.append(std::move(row));
            m_connection->countRowRead();
        }
        // Stored only after the last step succeeded, so an engine error midway leaves what Close
        // emptied.
        m_columns = columns;
        m_rows = std::move(rows);
    } catch (const SQLite::Exception &e) {
        raiseDatabaseError(e);
    }
    m_state = dsBrowse;
    First();
}

// CommandText and Parameters stay, so Open can run the statement again; a pending edit is dropped
// unwritten.
void TDataSet::Close()
{
    m_state = dsInactive;
    m_columns.clear();
    m_rows.clear();
    m_buffer.clear();
    m_modified.clear();
    m_current = 0;
    m_eof = true;
}

void TDataSet::First()
{
    m_current = 0;
    m_eof = m_rows.isEmpty();
}

// Past the end the cursor stays put and only Eof turns true: with three rows, Next on the third
// leaves RecNo at 3.
void TDataSet::Next()
{
    if (m_current + 1 < m_rows.size())
        ++m_current;
    else
        m_eof = true;
}

void TDataSet::Last()
{
    m_current = m_rows.isEmpty() ? 0 : static_cast<int>(m_rows.size()) - 1;
    m_eof = m_rows.isEmpty();
}

// Without regard to case, and the first match wins: of two columns named id, the first is found.
int TDataSet::indexOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TField TDataSet::FieldByName(const QString &name)
{
    const int index = indexOf(name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return TField(this, index);
}

TField TDataSet::Fields(int index)
{
    if (index < 0 || index >= m_columns.size())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return TField(this, index);
}

// With no rows this reads null; after Next passed the end it still reads the last row. An index
// out of range gives null.
QVariant TDataSet::value(int index) const
{
    if (m_state == dsEdit || m_state == dsInsert)
        return m_buffer.value(index);
    if (m_rows.isEmpty())
        return QVariant();
    return m_rows.at(m_current).value(index);
}

void TDataSet::setValue(int index, const QVariant &value)
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[index] = value;
    m_modified[index] = true;
}

// Only a closed data set is refused, so Append during an edit discards that edit's buffer.
void TDataSet::requireBrowse(const char *operation) const
{
    if (m_state == dsInactive)
        throw EDatabaseError(
            QStringLiteral("Cannot %1 a closed dataset").arg(QLatin1String(operation)));
}

// Accepts a select over one table, optionally quoted, followed by nothing, a where clause or an
// order clause, and an optional semicolon. "select * from notes where id=?" gives notes; a join, a
// list of tables or a group clause does not match and makes the data set read-only.
QString TDataSet::updateTable() const
{
    static const QRegularExpression fromTable(
        QStringLiteral("^\\s*select\\s.*?\\sfrom\\s+\"?([A-Za-z_][A-Za-z0-9_]*)\"?\\s*(where\\s.*|"
                       "order\\s.*)?;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = fromTable.match(CommandText);
    if (!match.hasMatch())
        throw EDatabaseError(
            QStringLiteral("The data set is read-only: its statement reads no single table."));
    return match.captured(1);
}

QString TDataSet::keyColumn(const QString &table)
{
    try {
        SQLite::Statement info(
            m_connection->db(),
            QStringLiteral("pragma table_info(%1)").arg(quoted(table)).toStdString());
        while (info.executeStep()) {
            if (info.getColumn(5).getInt() == 1)
                return QString::fromUtf8(info.getColumn(1).getText());
        }
    } catch (const SQLite::Exception &e) {
        raiseDatabaseError(e);
    }
    throw EDatabaseError(QStringLiteral("Table %1 has no key column.").arg(table));
}

// Filled by the data set's column names, so unselected table columns are dropped and selected
// expressions stay null; with no row found every value is null.
QList<QVariant> TDataSet::readRowByKey(const QString &table, const QString &key,
                                       const QVariant &keyValue)
{
    QList<QVariant> row(m_columns.size());
    try {
        SQLite::Statement query(m_connection->db(), QStringLiteral("select * from %1 where %2=?")
                                                        .arg(quoted(table), quoted(key))
                                                        .toStdString());
        bindValues(query, {keyValue});
        if (query.executeStep()) {
            m_connection->countRowRead();
            for (int i = 0; i < query.getColumnCount(); ++i) {
                const int index = indexOf(QString::fromUtf8(query.getColumnName(i)));
                if (index >= 0)
                    row[index] = columnValue(query.getColumn(i));
            }
        }
    } catch (const SQLite::Exception &e) {
        raiseDatabaseError(e);
    }
    return row;
}

void TDataSet::Edit()
{
    requireBrowse("edit");
    // A second Edit keeps the buffer already set.
    if (m_state == dsEdit)
        return;
    if (m_rows.isEmpty() || m_eof)
        throw EDatabaseError(QStringLiteral("Cannot edit: the data set has no current row."));
    m_buffer = m_rows.at(m_current);
    m_modified = QList<bool>(m_columns.size(), false);
    m_state = dsEdit;
}

// No column is marked, so columns never set are left out of the insert and take the table's
// defaults.
void TDataSet::Append()
{
    requireBrowse("append to");
    m_buffer = QList<QVariant>(m_columns.size());
    m_modified = QList<bool>(m_columns.size(), false);
    m_state = dsInsert;
}

// Outside Edit and Append the state stays; the buffer is emptied either way.
void TDataSet::Cancel()
{
    if (m_state == dsEdit || m_state == dsInsert)
        m_state = dsBrowse;
    m_buffer.clear();
    m_modified.clear();
}

void TDataSet::Post()
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // Resolved before any write: no single table or no key raises with the data set still in Edit
    // or Append.
    const QString table = updateTable();
    const QString key = keyColumn(table);
    QStringList names;
    TVals vals;
    // Only marked columns are written: setting just title gives update "notes" set "title"=? where
    // "id"=?.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_modified.at(i)) {
            names.append(quoted(m_columns.at(i)));
            vals.append(m_buffer.at(i));
        }
    }
    try {
        SQLite::Database &db = m_connection->db();
        QVariant keyValue;
        if (m_state == dsInsert) {
            QString sql = names.isEmpty()
                              ? QStringLiteral("insert into %1 default values").arg(quoted(table))
                              : QStringLiteral("insert into %1 (%2) values (%3)")
                                    .arg(quoted(table), names.join(QLatin1Char(',')),
                                         QStringList(names.size(), QStringLiteral("?"))
                                             .join(QLatin1Char(',')));
            SQLite::Statement insert(db, sql.toStdString());
            bindValues(insert, vals);
            insert.exec();
            // The row is read back by the last insert rowid, which matches the key column when
            // that column holds the rowid, as an INTEGER PRIMARY KEY does.
            keyValue = QVariant(static_cast<qlonglong>(db.getLastInsertRowid()));
        } else {
            const int keyIndex = indexOf(key);
            if (keyIndex < 0)
                throw EDatabaseError(
                    QStringLiteral("Cannot post: the data set lacks the key column %1.").arg(key));
            // From the row as last read, not from the buffer.
            keyValue = m_rows.at(m_current).at(keyIndex);
            // With nothing marked there is no write, yet the row is still read back, refreshing it
            // from the table.
            if (!names.isEmpty()) {
                QStringList sets;
                for (const QString &n : names)
                    sets.append(n + QStringLiteral("=?"));
                SQLite::Statement update(
                    db, QStringLiteral("update %1 set %2 where %3=?")
                            .arg(quoted(table), sets.join(QLatin1Char(',')), quoted(key))
                            .toStdString());
                bindValues(update, vals + TVals{keyValue});
                update.exec();
            }
        }
        // Reading back picks up defaults, values the engine set and the new key.
        QList<QVariant> row = readRowByKey(table, key, keyValue);
        if (m_state == dsInsert) {
            m_rows.append(row);
            m_current = static_cast<int>(m_rows.size()) - 1;
        } else {
            m_rows[m_current] = row;
        }
    } catch (const SQLite::Exception &e) {
        raiseDatabaseError(e);
    }
    // Reached only when all above succeeded; an error leaves state and buffer for Cancel or
    // another Post.
    m_eof = false;
    m_state = dsBrowse;
    m_buffer.clear();
    m_modified.clear();
}

void TDataSet::Delete()
{
    requireBrowse("delete from");
    if (m_rows.isEmpty() || m_state != dsBrowse)
        throw EDatabaseError(QStringLiteral("Cannot delete: the data set has no current row."));
    const QString table = updateTable();
    const QString key = keyColumn(table);
    const int keyIndex = indexOf(key);
    if (keyIndex < 0)
        throw EDatabaseError(
            QStringLiteral("Cannot delete: the data set lacks the key column %1.").arg(key));
    try {
        SQLite::Statement remove(m_connection->db(), QStringLiteral("delete from %1 where %2=?")
                                                         .arg(quoted(table), quoted(key))
                                                         .toStdString());
        bindValues(remove, {m_rows.at(m_current).at(keyIndex)});
        remove.exec();
    } catch (const SQLite::Exception &e) {
        raiseDatabaseError(e);
    }
    // The cursor keeps its index and so lands on the following row; deleting the last of three
    // moves it to index 1. Eof turns true only when no row is left.
    m_rows.removeAt(m_current);
    if (m_current >= m_rows.size())
        m_current = qMax(0, static_cast<int>(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
}
