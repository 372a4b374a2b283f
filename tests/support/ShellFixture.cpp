/*
 * Sets the whole program up in-process for shell tests. writeLanguage and TestDb make the folder,
 * createFormsIn points exePath at it and builds the forms with fake hot keys and a fake shell, and
 * startIn then loads captions, settings and palette. The other helpers clear notes and settings
 * rows between tests and drive Tab focus through the forms.
 */
#include "ShellFixture.h"

#include "BoxAnswers.h"
#include "FakeHotKeys.h"
#include "FakeShell.h"
#include "Forms.h"
#include "NoteList.h"
#include "Palette.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace ShellFixture {

void writeLanguage(const QString &folder, const QString &fileName, const QString &langName,
                   const QString &terms, const QString &locale)
{
    QDir().mkpath(folder + QStringLiteral("/lang"));
    QFile file(folder + QStringLiteral("/lang/") + fileName);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    // Without a locale the line stays empty rather than being left out, so %2 still has a value;
    // e.g. locale "ru" gives LOCALE=ru.
    const QString localeLine = locale.isEmpty() ? QString() : QStringLiteral("LOCALE=") + locale;
    file.write(QStringLiteral("[LANG]\nLANGNAME=%1\n%2\n[TERMS]\n%3\n")
                   .arg(langName, localeLine, terms)
                   .toUtf8());
}

void createFormsIn(const QString &folder)
{
    exePath = QDir(folder).absolutePath() + QLatin1Char('/');
    // pDB is made only when none exists; an instance left by an earlier call is kept.
    if (!pDB)
        pDB = new TpDB;
    createForms(std::make_unique<FakeHotKeys>(), std::make_unique<FakeShell>());
    // A test that answers no box fails at one, instead of waiting in it.
    BoxAnswers::failOnAnyBox();
}

void startIn(const QString &folder, const QString &configDir, const QString &terms)
{
    // Set before the forms are created, so they see configDir from the start.
    qputenv("XDG_CONFIG_HOME", configDir.toUtf8());
    writeLanguage(folder, QStringLiteral("English.lng"), QStringLiteral("English"), terms);
    TestDb::makeDatabase(folder, QString(), true);
    createFormsIn(folder);
    // Main exists only after createFormsIn; captions are loaded before the settings and the
    // palette.
    Main->getCaptions();
    Main->settings.getParams();
    setReColors(Main->settings);
}

void clearNotes()
{
    Main->notes->freeAll();
}

void resetNotes()
{
    clearNotes();
    TestDb::deleteNotes();
    objectsLoaded = true;
    appStarted = true;
}

void addTabDirections()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab") << false;
    QTest::newRow("Shift+Tab") << true;
}

QStringList tabStops(int presses, bool backwards, const std::function<QString(QWidget *)> &stop)
{
    QStringList stops;
    for (int press = 0; press < presses; ++press) {
        // Each press goes to whatever has focus at that moment, so the stops follow the widgets'
        // own tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        stops.append(stop(QApplication::focusWidget()));
    }
    return stops;
}

void resetParams(const QString &insertSql)
{
    pDB->CMD(QStringLiteral("delete from params"));
    // Splitting at ';' and skipping blank pieces lets the SQL end in a semicolon or hold blank
    // lines; e.g. "insert a; insert b;" runs two statements.
    for (const QString &statement : insertSql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty() && !pDB->CMD(statement))
            qFatal("fixture statement failed: %s", qPrintable(pDB->lastError()));
    }
}

} // namespace ShellFixture
