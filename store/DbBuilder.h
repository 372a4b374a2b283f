#pragma once

#include <QString>
#include <QStringList>

// Builds a new database file at target from SQL script files, run in order in one transaction.
// The file appears only when every script ran: it is built under a temporary name and renamed.
// Returns false with the reason in *error on any failure.
bool buildDatabase(const QString &target, const QStringList &scriptFiles, QString *error);

// The same, from SQL texts instead of files.
bool buildDatabaseFromSql(const QString &target, const QStringList &scripts, QString *error);

// A new database file at target with the program's tables and no rows, from the table
// definitions built into the program (data/schema.sql).
bool buildProgramDatabase(const QString &target, QString *error);
