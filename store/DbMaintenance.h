#pragma once

#include <QString>

// Work on a whole database file, outside the program's own connection: the repair run uses it
// while no instance has the file open.

// Writes a compacted copy of the database file source to target (which must not exist yet);
// every row keeps its key and every table its highest key given so far. False, with the engine's
// reason in *error, when source cannot be opened or read to its end.
bool compactDatabase(const QString &source, const QString &target, QString *error);

// Whether the database file at path passes the engine's integrity check; false, with the
// verdict in *error, when it does not or cannot be opened.
bool isSoundDatabase(const QString &path, QString *error);
