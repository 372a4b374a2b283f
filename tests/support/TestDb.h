#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// Fixtures for tests: database files built from the project's own schema, and program folders.
namespace TestDb {

QString sourceDir();    // the project's source tree
QString programDir();   // the built program folder
QString schemaSql();    // data/schema.sql
QString deliveredSql(); // data/delivered.sql

// A database in dir named fileName from the schema plus extra SQL; fails the test on error.
QString makeDatabase(const QString &dir, const QString &extraSql = QString(),
                     bool withDelivered = false,
                     const QString &fileName = QStringLiteral("tackly.mdb"));

// A program folder in dir: a copy of the built program (when withProgram), lang/, help/ and a
// database made as makeDatabase does. Returns the folder with a trailing "/".
QString makeProgramFolder(const QString &dir, const QString &extraSql = QString(),
                          bool withDelivered = true, bool withProgram = false);

// Connects the global pDB to the database file at path (a fresh TpDB each time).
void connectGlobalDb(const QString &path);

// Through pDB: a note row with the given values of cnm_object, nid_typeobj, w, h, l, t, cl, st,
// tm, ty, arch, PictureHeight (SQL literals); returns its nid_object.
int insertNote(
    const QString &values = QStringLiteral("'n', 1, 300, 250, 40, 50, 2, -1, 0, 1, 0, 150"));
// Through pDB: one column of a note's row.
QVariant noteColumn(int id, const char *name);
// Through pDB: no note and no picture rows.
void deleteNotes();

} // namespace TestDb
