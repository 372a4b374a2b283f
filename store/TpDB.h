#pragma once

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Kinds of field that the field factories of TpDB know; ftUnknown stands for any other kind.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftWideString,
    ftLargeint,
    ftTimeStamp
};

// A field object made by the factories: its kind and the name of the field class for it. It
// belongs to no data set.
struct TFieldDef
{
    TFieldType kind;
    QString className;
};

// The program's one gateway to its database file.
class TpDB
{
public:
    TpDB(); // New

    QString engine; // "msaccess" (the program's own file), "mssql", or empty (not set up)
    QString server;
    QString port;
    QString base; // "msaccess": full path of the database file
    QString user;
    QString passw;
    std::shared_ptr<TConnection> Connection; // none until tryToConnect
    QStringList listTables;
    QList<void *> listMetas;

    void tryToConnect(bool fbembed);

    // A new, open data set over sql; the caller owns it. An empty statement, or an engine that
    // connects nothing, gives an empty closed data set.
    std::unique_ptr<TDataSet> QRY(const QString &sql, const QString &updTable = QString(),
                                  const TVals &vals = TVals());
    // Runs sql once; false on any failure, whose text lastError() then keeps.
    bool CMD(const QString &sql, const TVals &vals = TVals());
    // First column of the first row: -1 / "n/a" without a row, 0 / "" for null.
    int Int(const QString &sql, const TVals &vals = TVals());
    QString Str(const QString &sql, const TVals &vals = TVals());

    QString lastError() const { return m_lastError; }
    // Raises the last CMD failure as the error it was: EDamagedDatabase for a damaged file.
    [[noreturn]] void raiseLastError() const;

    // ---- further query helpers ----
    // A general kit over the connection; the program itself needs none of it.

    // Bind ds to Connection when it has none, close it when open, take a non-empty ct as its
    // statement, open it. OpenADOTbl reopens ds over the statement it already holds (for a
    // table, "select * from <table>").
    void OpenADODS(TDataSet &ds, const QString &ct);
    void OpenADOQRY(TDataSet &ds, const QString &ct);
    void OpenADOTbl(TDataSet &ds);
    // Calls a for every row of wDataSet, from the first; the loop moves the cursor.
    static void dswhile(TDataSet &wDataSet, const std::function<void(TDataSet &)> &a);

    // "select <list> from <t> where 1=1 <where>", where a condition that does not begin with the
    // word "and" gets " and " in front. Opened only on the "mssql" engine; any other engine
    // gives an empty closed data set.
    std::unique_ptr<TDataSet> select(const QString &t, const QString &list, const QString &where,
                                     const QString &updTable = QString());
    std::unique_ptr<TDataSet> selectDS(const QString &t, const QString &list, const QString &where);
    // An open data set over sql on the "mssql" engine; none for an empty sql or another engine.
    std::unique_ptr<TDataSet> DS(const QString &sql, const QString &updTable = QString());

    // Runs the statements of psql one by one ("msaccess"), or psql as one statement (any other
    // engine). True when at least one statement ran and none failed.
    bool SCRIPT(const QString &psql);

    // First column of the first row. Double: -1 without a row, 0 for null. DateTime: day -1
    // (1899-12-29) without a row, day 0 (1899-12-30) for null. An empty statement counts as one
    // without a row. A value that does not convert raises EDatabaseError.
    double Double(const QString &sql, const TVals &vals = TVals());
    QDateTime DateTime(const QString &sql, const TVals &vals = TVals());
    // Replaces strings by the first column of every row, as text (null as "").
    void Strs(const QString &sql, QStringList &strings, const TVals &vals = TVals());
    // snID of the row of sTable whose sKey equals sValue (bound as a value); -1 without a row.
    int ID(const QString &sTable, const QString &snID, const QString &sKey, const QString &sValue);
    QString sID(const QString &sTable, const QString &snID, const QString &sKey,
                const QString &sValue);

    // The sum of the column expression fi, 0 where the sum is null.
    static QString iifisnull(const QString &fi);
    // The text of "create table <name>();"; runs nothing. fields is not read.
    static QString createTable(const QString &name, const QStringList &fields);

    // A field object of the class for kind s (by kind, or by its exact, case-sensitive name);
    // none for a kind without one.
    static std::unique_ptr<TFieldDef> GetField(TFieldType s);
    static std::unique_ptr<TFieldDef> GetFieldS(const QString &s);

    // Schema helpers for the "firebird" engine. existsO: whether trigger nameO on table nameOP
    // exists; false for any other typeO or engine, without touching the database. createTrigger
    // runs trBody unless the trigger exists: the result of that run, true when it exists.
    // createTriggerGen makes the before-insert trigger <trTable>_BI0 that numbers trNID from 1
    // on; always true.
    bool existsO(const QString &typeO, const QString &nameO, const QString &nameOP);
    bool createTrigger(const QString &trName, const QString &trTable, const QString &trBody);
    bool createTriggerGen(const QString &trTable, const QString &trNID);

private:
    bool runsStatements() const;
    QString m_lastError;
    int m_lastErrorCode = 0;
};

// The program-wide database object, made at start-up with an empty engine.
extern TpDB *pDB;

// The wait of pDB's statements for another program's lock bounded to ms while the result
// lives; nothing while there is no connection.
std::optional<BusyTimeout> boundedWait(int ms);
