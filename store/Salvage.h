#pragma once

#include <QString>

// What a salvage brought over from a damaged database file.
struct SalvageCount
{
    qint64 notes = 0; // rows of objects
    qint64 rows = 0;  // rows of every table
    // Rows that could not be read, at most: the keys of the ranges that could not be reached
    // (keys of rows deleted long before count too when they fall in such a range).
    qint64 lostRows = 0;
};

// Copies every row that can still be read from the program's tables in the database file source
// into a new database at target, made from the program's table definitions; every row keeps its
// key, and every table its highest key given so far. Rows are read in key order; where a damaged
// page stops the reading, it goes on at the next key that can be reached. Rows below a damaged
// inner page of a table cannot be reached this way and are lost.
// Returns false, with the reason in *error and no file at target, when the source cannot be
// opened, nothing at all could be read from it or the new file cannot be written. The source is
// only read.
bool salvageDatabase(const QString &source, const QString &target, SalvageCount *count,
                     QString *error);
