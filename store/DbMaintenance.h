#pragma once

#include <QList>
#include <QPair>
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

// Stores a settings row (name, value) for each name of rows that the file at path has no row for
// (names compared without case, as the program reads them); false, with the reason in *error,
// when the file cannot be written. All or none are stored.
bool addMissingSettings(const QString &path, const QList<QPair<QString, QString>> &rows,
                        QString *error);
