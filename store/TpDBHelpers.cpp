// The further query helpers of TpDB: component, select, script, scalar, field and schema helpers.

#include "TpDB.h"

#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace {

// The engine names that the helpers compare against engine; each helper that checks one acts only
// on that engine and returns early for the others.
const QString MsAccess = QStringLiteral("msaccess");
const QString MsSql = QStringLiteral("mssql");
const QString Firebird = QStringLiteral("firebird");

// Names chosen by the caller stand in statement text as quoted identifiers, so that no name can
// change the statement around it.
QString quotedIdentifier(const QString &name)
{
    // Every double quote inside the name is doubled, then the whole is wrapped in double quotes:
    // the name a"b comes out as "a""b", one identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// True when the condition, after leading blanks, starts with the whole word "and" in any case. The
// word boundary means "android=1" does not count, so that condition still gets " and " put in
// front.
bool beginsWithAnd(const QString &condition)
{
    // Static, so the pattern is compiled once for all calls; the Unicode option lets \s and \b
    // judge characters beyond ASCII too.
    static const QRegularExpression andWord(QStringLiteral("^\\s*and\\b"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    return andWord.match(condition).hasMatch();
}

// Cuts a script into its statements at the semicolons that end one: not inside a quoted string
// or identifier, a comment, or the body of a trigger (which SQLite's own sqlite3_complete
// judges). Pieces holding only blanks and comments are no statements and are dropped.
QStringList splitStatements(const QString &script)
{
    QStringList statements;
    const int length = static_cast<int>(script.size());
    // start is where the text of the current statement begins; hasToken says whether anything but
    // blanks and comments has been seen since start.
    int start = 0;
    bool hasToken = false;
    // Gives the index just past the next close from 'from', or length when there is none, so an
    // unclosed quote or comment takes in the rest of the script.
    auto skipPast = [&](int from, QChar close) {
        const int end = static_cast<int>(script.indexOf(close, from));
        return end < 0 ? length : end + 1;
    };
    int i = 0;
    while (i < length) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < length ? script.at(i + 1) : QChar();
        // A quoted string or identifier is stepped over whole, so a semicolon inside it never ends
        // a statement.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A doubled quote inside closes and reopens at once, which comes out the same.
            i = skipPast(i + 1, c);
            hasToken = true;
        } else if (c == QLatin1Char('[')) {
            // A bracketed identifier is stepped over up to its closing bracket in the same way.
            i = skipPast(i + 1, QLatin1Char(']'));
            hasToken = true;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A line comment runs to the newline and leaves hasToken as it is, so comments alone
            // never make a statement.
            i = skipPast(i + 2, QLatin1Char('\n'));
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = static_cast<int>(script.indexOf(QLatin1String("*/"), i + 2));
            // An unclosed block comment runs to the end of the script.
            i = end < 0 ? length : end + 2;
        } else if (c == QLatin1Char(';')) {
            // The piece does not hold the semicolon, and neither do the statements appended from
            // it; the semicolon is added back only for the test below.
            const QString piece = script.mid(start, i - start);
            ++i;
            // For "create trigger t before insert on x begin select 1;" sqlite3_complete says no,
            // because the body still lacks "end;". start then stays where it is and the piece
            // keeps growing until the semicolon after "end".
            if (sqlite3_complete((piece + QLatin1Char(';')).toUtf8().constData())) {
                // A piece with nothing in it, as between ";;", gives no statement, but start still
                // moves past it.
                if (hasToken)
                    statements.append(piece);
                start = i;
                hasToken = false;
            }
        } else {
            if (!c.isSpace())
                hasToken = true;
            ++i;
        }
    }
    // Text after the last semicolon is still a statement: "a;b" gives "a" and "b".
    if (hasToken)
        statements.append(script.mid(start));
    return statements;
}

// Day 0 of the date-time scale that DateTime reports on.
QDateTime dayZero()
{
    // 1899-12-30 at midnight; DateTime counts days from here, so day -1 is 1899-12-29.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// One table row: a kind, its enum name as text (matched by GetFieldS) and the class name that
// GetField puts in the field object.
struct FieldKind
{
    TFieldType kind;
    const char *name;
    const char *className;
};

// ftUnknown has no row here, so neither factory gives a field object for it.
const FieldKind FieldKinds[] = {
    {ftString, "ftString", "TStringField"},
    {ftSmallint, "ftSmallint", "TSmallintField"},
    {ftInteger, "ftInteger", "TIntegerField"},
    {ftWord, "ftWord", "TWordField"},
    {ftBoolean, "ftBoolean", "TBooleanField"},
    {ftFloat, "ftFloat", "TFloatField"},
    {ftCurrency, "ftCurrency", "TCurrencyField"},
    {ftDate, "ftDate", "TDateField"},
    {ftTime, "ftTime", "TTimeField"},
    {ftDateTime, "ftDateTime", "TDateTimeField"},
    {ftAutoInc, "ftAutoInc", "TAutoIncField"},
    {ftBlob, "ftBlob", "TBlobField"},
    {ftMemo, "ftMemo", "TMemoField"},
    {ftGraphic, "ftGraphic", "TGraphicField"},
    {ftWideString, "ftWideString", "TWideStringField"},
    {ftLargeint, "ftLargeint", "TLargeintField"},
    {ftTimeStamp, "ftTimeStamp", "TSQLTimeStampField"},
};

} // namespace

// ---- component helpers ----

void TpDB::OpenADODS(TDataSet &ds, const QString &ct)
{
    // A data set that is already bound keeps its connection; only an unbound one gets Connection.
    if (!ds.connection())
        ds.setConnection(Connection);
    // An active data set is closed before its statement may change, and it is then opened afresh.
    if (ds.Active())
        ds.Close();
    // An empty ct leaves the statement the data set already holds, which is how OpenADOTbl reopens
    // it.
    if (!ct.isEmpty())
        ds.CommandText = ct;
    ds.Open();
}

void TpDB::OpenADOQRY(TDataSet &ds, const QString &ct)
{
    OpenADODS(ds, ct);
}

void TpDB::OpenADOTbl(TDataSet &ds)
{
    OpenADODS(ds, QString());
}

void TpDB::dswhile(TDataSet &wDataSet, const std::function<void(TDataSet &)> &a)
{
    // First() rewinds, so every row is visited wherever the cursor was. A callback that moves the
    // cursor itself would make rows be skipped or repeated.
    for (wDataSet.First(); !wDataSet.Eof(); wDataSet.Next())
        a(wDataSet);
}

// ---- select builders ----

std::unique_ptr<TDataSet> TpDB::select(const QString &t, const QString &list, const QString &where,
                                       const QString & /*updTable*/)
{
    // The data set is made and bound before the engine check, so every engine gets a non-null data
    // set, left closed unless the engine is "mssql".
    auto dataSet = std::make_unique<TDataSet>(Connection);
    if (engine != MsSql)
        return dataSet;
    QString condition = where;
    // where "x=1" gives "... where 1=1  and x=1", while "AND x=1" goes in as it is. The "1=1" lets
    // any condition follow with "and". Only the table name is quoted; list and where go in as
    // given.
    if (!condition.isEmpty() && !beginsWithAnd(condition))
        condition.prepend(QLatin1String(" and "));
    dataSet->CommandText = QStringLiteral("select ") + list + QStringLiteral(" from ") +
                           quotedIdentifier(t) + QStringLiteral(" where 1=1 ") + condition;
    dataSet->Open();
    return dataSet;
}

std::unique_ptr<TDataSet> TpDB::selectDS(const QString &t, const QString &list,
                                         const QString &where)
{
    return select(t, list, where, QString());
}

std::unique_ptr<TDataSet> TpDB::DS(const QString &sql, const QString & /*updTable*/)
{
    // Unlike select, an empty statement or another engine gives a null pointer here, so callers
    // must check the result.
    if (sql.isEmpty() || engine != MsSql)
        return nullptr;
    auto dataSet = std::make_unique<TDataSet>(Connection);
    dataSet->CommandText = sql;
    dataSet->Open();
    return dataSet;
}

// ---- scripts ----

bool TpDB::SCRIPT(const QString &psql)
{
    // Other engines get the whole text as a single CMD, so their result is that one statement's.
    if (engine != MsAccess)
        return CMD(psql);
    const QStringList statements = splitStatements(psql);
    // A script of only blanks and comments has no statements and gives false. Each statement runs
    // even after an earlier one has failed.
    bool allRan = !statements.isEmpty();
    for (const QString &statement : statements) {
        if (!CMD(statement))
            allRan = false;
    }
    return allRan;
}

// ---- scalar reads ----

double TpDB::Double(const QString &sql, const TVals &vals)
{
    // An empty statement is not run and counts as one without a row.
    if (sql.isEmpty())
        return -1;
    const auto dataSet = QRY(sql, QString(), vals);
    if (dataSet->IsEmpty())
        return -1;
    const QVariant value = dataSet->Fields(0).AsVariant();
    if (value.isNull())
        return 0;
    // Only integer, floating and text values convert; a value of any other type falls through to
    // the exception. Text is trimmed and read in the C locale: " 2.5 " gives 2.5, while "2,5"
    // raises.
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double result = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return result;
        break;
    }
    default:
        break;
    }
    throw EDatabaseError(
        QStringLiteral("\"%1\" is not a valid floating point value.").arg(value.toString()));
}

QDateTime TpDB::DateTime(const QString &sql, const TVals &vals)
{
    // Without a row the result is day -1, 1899-12-29 at midnight.
    if (sql.isEmpty())
        return dayZero().addDays(-1);
    const auto dataSet = QRY(sql, QString(), vals);
    if (dataSet->IsEmpty())
        return dayZero().addDays(-1);
    const QVariant value = dataSet->Fields(0).AsVariant();
    if (value.isNull())
        return dayZero();
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Double: {
        // A number is a day count on the same scale, its fraction the time of day.
        const double days = value.toDouble();
        // 1.25 gives whole day 1, 1899-12-31, plus 0.25 × 86400000 = 21600000 ms, which is 06:00.
        // -0.5 floors to -1 and adds 12 hours: 1899-12-29 12:00.
        const double whole = std::floor(days);
        return dayZero()
            .addDays(static_cast<qint64>(whole))
            .addMSecs(qRound64((days - whole) * 86400000.0));
    }
    case QMetaType::QString: {
        // Text goes through storedToDateTime; text it cannot read gives an invalid result and
        // falls through to the exception.
        const QDateTime result = storedToDateTime(value.toString());
        if (result.isValid())
            return result;
        break;
    }
    default:
        break;
    }
    throw EDatabaseError(
        QStringLiteral("\"%1\" is not a valid date and time.").arg(value.toString()));
}

void TpDB::Strs(const QString &sql, QStringList &strings, const TVals &vals)
{
    // Cleared first, so an empty statement or a result without rows leaves strings empty.
    strings.clear();
    if (sql.isEmpty())
        return;
    const auto dataSet = QRY(sql, QString(), vals);
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        strings.append(dataSet->Fields(0).AsString());
}

int TpDB::ID(const QString &sTable, const QString &snID, const QString &sKey, const QString &sValue)
{
    // The three names go in as quoted identifiers and the value is bound to the "?", so none of
    // them can change the statement. Int gives -1 without a row and 0 when snID is null.
    return Int(QStringLiteral("select %1 from %2 where %3=?")
                   .arg(quotedIdentifier(snID), quotedIdentifier(sTable), quotedIdentifier(sKey)),
               {sValue});
}

QString TpDB::sID(const QString &sTable, const QString &snID, const QString &sKey,
                  const QString &sValue)
{
    // Without a row this gives "-1".
    return QString::number(ID(sTable, snID, sKey, sValue));
}

// ---- text helpers ----

QString TpDB::iifisnull(const QString &fi)
{
    // fi "price*qty" gives "coalesce(sum(price*qty),0)"; fi goes in unquoted, so it may be any
    // expression.
    return QStringLiteral("coalesce(sum(") + fi + QStringLiteral("),0)");
}

QString TpDB::createTable(const QString &name, const QStringList & /*fields*/)
{
    // name "notes" gives: create table "notes"();
    return QStringLiteral("create table ") + quotedIdentifier(name) + QStringLiteral("(") +
           QStringLiteral(");");
}

// ---- field factories ----

std::unique_ptr<TFieldDef> TpDB::GetField(TFieldType s)
{
    for (const FieldKind &k : FieldKinds) {
        if (k.kind == s)
            return std::make_unique<TFieldDef>(TFieldDef{k.kind, QLatin1String(k.className)});
    }
    return nullptr;
}

std::unique_ptr<TFieldDef> TpDB::GetFieldS(const QString &s)
{
    for (const FieldKind &k : FieldKinds) {
        // The match is exact: "ftstring" finds nothing. A match goes through GetField, so both
        // factories build the object the same way.
        if (s == QLatin1String(k.name))
            return GetField(k.kind);
    }
    return nullptr;
}

// ---- schema helpers ----

bool TpDB::existsO(const QString &typeO, const QString &nameO, const QString &nameOP)
{
    // Returns before any query, so other engines and types never touch the database.
    if (engine != Firebird || typeO != QLatin1String("trigger"))
        return false;
    // Both names are bound as values and compared exactly as given; a count above zero means the
    // trigger exists.
    return Int(QStringLiteral("select count(*) from rdb$triggers "
                              "where RDB$TRIGGER_NAME=? and RDB$RELATION_NAME=?"),
               {nameO, nameOP}) > 0;
}

bool TpDB::createTrigger(const QString &trName, const QString &trTable, const QString &trBody)
{
    if (existsO(QStringLiteral("trigger"), trName, trTable))
        return true;
    return CMD(trBody);
}

bool TpDB::createTriggerGen(const QString &trTable, const QString &trNID)
{
    // The first key of an empty table is 1: max() of no rows is null.
    QString body = QStringLiteral(
        " CREATE OR ALTER TRIGGER <table>_BI0 FOR <table>  ACTIVE BEFORE INSERT POSITION 0  AS  "
        "DECLARE VARIABLE maxNID INTEGER;  begin    select (coalesce(max(<NID_field>),0)+1) from "
        "<table> into maxNID;    NEW.<NID_field> = maxNID;  end ");
    // trTable "notes" and trNID "nid" give a trigger notes_BI0 on notes that sets NEW.nid to
    // max(nid)+1. Both are put in unquoted.
    body.replace(QLatin1String("<table>"), trTable);
    body.replace(QLatin1String("<NID_field>"), trNID);
    // The body is "create or alter", but createTrigger skips it when a trigger of that name
    // already exists on trTable, so an existing one is left as it is.
    createTrigger(trTable + QStringLiteral("_BI0"), trTable, body);
    return true;
}
