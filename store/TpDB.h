#pragma once

#include "Errors.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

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

private:
    bool runsStatements() const;
    QString m_lastError;
};

// The program-wide database object, made at start-up with an empty engine.
extern TpDB *pDB;
