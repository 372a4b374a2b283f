#include "RowFinder.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <sqlite3.h>

// Reads any bytes as a damaged database file, as the repair's salvage reads one, and counts what
// was lost. Nothing may crash or read outside the bytes, and every row found must be a row of
// its table.

namespace {

QList<TableShape> shapes;

void check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The program's own tables, from its table definitions.
    QFile schema(QStringLiteral(TACKLY_SCHEMA_SQL));
    sqlite3 *db = nullptr;
    if (!schema.open(QIODevice::ReadOnly) || sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        abort();
    shapes = tableShapes(
        db, {QStringLiteral("objects"), QStringLiteral("pictures"), QStringLiteral("params")});
    sqlite3_close(db);
    check(shapes.size() == 3);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The fuzzer's own buffer, of exactly the input's size: the sanitizer sees any read past it.
    const RowFinder finder(QByteArrayView(data, qsizetype(size)), shapes);
    for (const FoundTable &table : finder.tables()) {
        QSet<qint64> keys;
        for (auto row = table.rows.begin(); row != table.rows.end(); ++row) {
            check(row.key() > 0 && row->values.size() == table.shape.columns.size());
            for (const PageFormat::Value &value : row->values)
                PageFormat::utf8Text(value.bytes, finder.encoding());
            keys.insert(row.key());
        }
        check(lostRows(table, keys, finder.damagedPages(table.shape.name)).rows >= 0);
    }
    return 0;
}
