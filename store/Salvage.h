#pragma once

#include <QString>

// What a salvage brought over from a damaged database file.
struct SalvageCount
{
    qint64 notes = 0;      // rows of objects
    qint64 rows = 0;       // rows of every table
    qint64 rowsInPart = 0; // rows of which only a first part could be read
    // Rows that could not be read: exactly so many when lostExact, else at most so many (keys
    // of rows deleted long ago count where they fall among the keys that could not be read).
    qint64 lostRows = 0;
    bool lostExact = true;
};

// Copies every row of the program's tables that can still be read from the database file
// source into a new database at target, made from the program's table definitions. The file's
// pages are read directly, so that neither a damaged table list nor a damaged page of a tree
// hides the rows on the sound pages. Every row keeps its key, every table its highest key given
// so far (at least the highest note key its pictures name, so that no new note takes up the
// pictures of a lost one).
// Returns false, with the reason in *error and no file at target, when the source cannot be
// read, nothing at all could be read from it or the new file cannot be written. The source is
// only read.
bool salvageDatabase(const QString &source, const QString &target, SalvageCount *count,
                     QString *error);

// Whether a salvage of the database file at path would bring any row over: a damaged file of
// the program's, not a file of some other kind.
bool isSalvageable(const QString &path);

// What a file that should hold the notes is.
enum class FileKind {
    Notes,      // a notes file of Tackly, sound or damaged
    Other,      // no notes file of Tackly: no database at all, or another program's
    Unreadable, // it cannot be read now (missing, no permission, locked by another process)
};
// A notes file of Tackly is a database whose table list defines the program's tables as its
// table definitions (data/schema.sql) make them: every column by name and type, in order. The
// engine reads the list; when it cannot read the file, the salvage's reader does, and the
// tables it can still read of the list must be the program's, at least one of them (all, when
// the list is whole). When nothing of the list can be read, rows of the notes' table found in
// the file make it one. The file is only read.
FileKind fileKind(const QString &path);
