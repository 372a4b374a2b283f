/*
 * Builds test databases from the schema and delivered SQL read from the source tree, plus any
 * extra SQL, through buildDatabaseFromSql. makeProgramFolder adds copies of the language and help
 * trees and, when asked, the built program. The remaining functions all work through the global
 * pDB, so it must be connected before they are called.
 */
#include "TestDb.h"

#include "DbBuilder.h"
#include "TpDB.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace TestDb {

QString sourceDir()
{
    // QStringLiteral needs a string literal, so both build-time macros must expand to one.
    return QStringLiteral(TACKLY_SOURCE_DIR);
}

QString programDir()
{
    return QStringLiteral(TACKLY_PROGRAM_DIR);
}

static QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

QString schemaSql()
{
    return readText(sourceDir() + QStringLiteral("/data/schema.sql"));
}

QString deliveredSql()
{
    return readText(sourceDir() + QStringLiteral("/data/delivered.sql"));
}

QString makeDatabase(const QString &dir, const QString &extraSql, bool withDelivered,
                     const QString &fileName)
{
    // Schema first, then the delivered rows, then the caller's SQL, which can therefore rely on
    // both.
    QStringList scripts{schemaSql()};
    if (withDelivered)
        scripts.append(deliveredSql());
    if (!extraSql.isEmpty())
        scripts.append(extraSql);
    const QString path = QDir(dir).filePath(fileName);
    QString error;
    if (!buildDatabaseFromSql(path, scripts, &error))
        qFatal("cannot build the fixture database: %s", qPrintable(error));
    return path;
}

static void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // Only files are listed, from all subfolders, so empty folders are not recreated; QFile::copy
    // leaves a target that already exists untouched.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path relative to from is kept; e.g. from/sub/a.lng goes to to/sub/a.lng.
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

QString makeProgramFolder(const QString &dir, const QString &extraSql, bool withDelivered,
                          bool withProgram)
{
    copyTree(sourceDir() + QStringLiteral("/data/lang"), dir + QStringLiteral("/lang"));
    copyTree(sourceDir() + QStringLiteral("/data/help"), dir + QStringLiteral("/help"));
    if (withProgram) {
        const QString program = programDir() + QStringLiteral("/Tackly");
        const QString target = dir + QStringLiteral("/Tackly");
        if (!QFile::copy(program, target))
            qFatal("cannot copy %s", qPrintable(program));
        QFile::setPermissions(target, QFile::permissions(program));
    }
    makeDatabase(dir, extraSql, withDelivered);
    return QDir(dir).absolutePath() + QLatin1Char('/');
}

void connectGlobalDb(const QString &path)
{
    delete pDB;
    pDB = new TpDB;
    pDB->engine = QStringLiteral("msaccess");
    pDB->base = path;
    pDB->tryToConnect(true);
}

int insertNote(const QString &values)
{
    pDB->CMD(QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, "
                            "ty, arch, PictureHeight) values (%1)")
                 .arg(values));
    // The highest id is the new row only while nothing else inserts between the two statements.
    return pDB->Int(QStringLiteral("select max(nid_object) from objects"));
}

QVariant noteColumn(int id, const char *name)
{
    const auto ds = pDB->QRY(
        QStringLiteral("select %1 from objects where nid_object=?").arg(QLatin1String(name)),
        QString(), {id});
    return ds->Fields(0).AsVariant();
}

void deleteNotes()
{
    pDB->CMD(QStringLiteral("delete from objects"));
    pDB->CMD(QStringLiteral("delete from pictures"));
}

} // namespace TestDb
