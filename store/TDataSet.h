#pragma once

#include "TConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TDataSet;

// One column of a data set's current row.
class TField
{
public:
    TField(TDataSet *dataSet, int index);

    QString FieldName() const;
    bool IsNull() const;
    int AsInteger() const;    // null reads as 0
    QString AsString() const; // null reads as ""
    QVariant AsVariant() const;
    QDateTime AsDateTime() const;

    // Blob contents, out to and in from memory or a file.
    QByteArray SaveToBytes() const;
    void SaveToFile(const QString &path) const;
    void LoadFromBytes(const QByteArray &bytes);
    void LoadFromFile(const QString &path);

    // Changes the value in the edit buffer (the data set must be in Edit or Append).
    void SetValue(const QVariant &value);
    void Clear();

private:
    TDataSet *m_dataSet;
    int m_index;
};

// The rows of one statement, read at once: positioned on the first row, the row count known.
// Rows of a statement over one table ("select ... from table ...") can be edited, appended and
// deleted; Post writes the change to that table and reads the row back, so an appended row's
// automatic key can be read from the data set afterwards.
class TDataSet
{
public:
    enum State { dsInactive, dsBrowse, dsEdit, dsInsert };

    explicit TDataSet(std::shared_ptr<TConnection> connection = {});
    ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    void setConnection(std::shared_ptr<TConnection> connection)
    {
        m_connection = std::move(connection);
    }
    std::shared_ptr<TConnection> connection() const { return m_connection; }

    QString CommandText;
    TVals Parameters;

    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    State state() const { return m_state; }

    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    bool Eof() const { return m_eof; }
    int RecNo() const { return m_current + 1; }
    void First();
    void Next();
    void Last();

    int FieldCount() const { return static_cast<int>(m_columns.size()); }
    QStringList FieldNames() const { return m_columns; }
    bool HasField(const QString &name) const { return indexOf(name) >= 0; }
    TField FieldByName(const QString &name); // raises EDatabaseError for an unknown name
    TField Fields(int index);

    void Edit();
    void Append();
    void Post();
    void Cancel();
    void Delete();

private:
    friend class TField;
    int indexOf(const QString &name) const;
    QVariant value(int index) const;
    void setValue(int index, const QVariant &value);
    QString updateTable() const;
    QString keyColumn(const QString &table);
    void requireBrowse(const char *operation) const;
    QList<QVariant> readRowByKey(const QString &table, const QString &key,
                                 const QVariant &keyValue);

    std::shared_ptr<TConnection> m_connection;
    State m_state = dsInactive;
    QStringList m_columns;
    QList<QList<QVariant>> m_rows;
    int m_current = 0;
    bool m_eof = true;
    QList<QVariant> m_buffer;
    QList<bool> m_modified;
};
