/*
 * Tests storeAttributes against a database in a temporary folder that the global connection points
 * to. Each test starts with no notes and inserts rows whose numeric columns hold 1 to 10. It then
 * saves the values from saved() and reads the columns back through TestDb. The data-driven test
 * checks which columns each NoteColumns set writes, and that a second row stays untouched. The
 * last test checks that a rejected save returns false and sets lastError.
 */
#include "NoteRows.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QTemporaryDir>
#include <QTest>

// The statements on the notes' rows, on a database of their own.
class TestNoteRows : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // A note whose attributes all differ from those a save writes below; head, PictureType and
    // dtChange start null.
    static int storedNote()
    {
        // The numbers follow the column order of the expected table below, so w holds 1 and
        // PictureHeight holds 10.
        return TestDb::insertNote(QStringLiteral("'n', 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10"));
    }

    // Values 301 to 310 never equal the stored 1 to 10, so any column the save writes shows a
    // change.
    static NoteAttributes saved()
    {
        NoteAttributes values;
        values.w = 301;
        values.h = 302;
        values.l = 303;
        values.t = 304;
        values.cl = 305;
        values.st = 306;
        values.tm = 307;
        values.ty = 308;
        values.arch = 309;
        values.PictureHeight = 310;
        values.dtChange = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        values.head = QStringLiteral("it's a head");
        values.PictureType = QStringLiteral(".png");
        return values;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // storeAttributes and TestDb both go through pDB, so the connection must exist before any
        // test runs.
        TestDb::connectGlobalDb(TestDb::makeDatabase(m_dir.path()));
    }

    void init() { TestDb::deleteNotes(); }

    // Each way a window stands writes its own columns, each with its own value, to its own row
    // only; every other column keeps what was stored.
    void attributeColumns_data()
    {
        QTest::addColumn<NoteColumns>("columns");
        QTest::addColumn<QStringList>("written");
        // These columns are written by every set; the size and top sets each add their own.
        const QStringList always{"cl", "tm", "st", "arch", "dtChange", "head", "ty", "PictureType"};
        QTest::newRow("rolled up") << NoteColumns::Attributes << always;
        QTest::newRow("at the bottom edge")
            << NoteColumns::AndSize << always + QStringList{"w", "h", "l"};
        QTest::newRow("unrolled") << NoteColumns::AndSizeAndTop
                                  << always + QStringList{"w", "h", "l", "t", "PictureHeight"};
    }
    void attributeColumns()
    {
        QFETCH(NoteColumns, columns);
        QFETCH(QStringList, written);
        const int id = storedNote();
        const int other = storedNote();
        QVERIFY(storeAttributes(id, saved(), columns));

        const NoteAttributes v = saved();
        // Each tuple holds a column, its stored value and its saved value. Null columns read back
        // as an empty string, and dtChange is compared as its text form.
        const QList<std::tuple<const char *, QVariant, QVariant>> expected{
            {"w", 1, v.w},
            {"h", 2, v.h},
            {"l", 3, v.l},
            {"t", 4, v.t},
            {"cl", 5, v.cl},
            {"st", 6, v.st},
            {"tm", 7, v.tm},
            {"ty", 8, v.ty},
            {"arch", 9, v.arch},
            {"PictureHeight", 10, v.PictureHeight},
            {"head", QString(), v.head},
            {"PictureType", QString(), v.PictureType},
            {"dtChange", QString(), QStringLiteral("2024-05-06 07:08:09")},
        };
        for (const auto &[name, before, after] : expected) {
            const QString column = QLatin1String(name);
            const QString stored = TestDb::noteColumn(id, name).toString();
            // For example, with Attributes "w" is not in written, so 1 is wanted.
            const QVariant wanted = written.contains(column) ? after : before;
            QVERIFY2(stored == wanted.toString(),
                     qPrintable(column + QStringLiteral(": ") + stored));
            QCOMPARE(TestDb::noteColumn(other, name).toString(), before.toString());
        }
    }

    void aFailedSaveSaysSo()
    {
        const int id = storedNote();
        NoteAttributes values = saved();
        // The schema allows heads of 255 characters at most.
        values.head = QString(300, QLatin1Char('x'));
        QVERIFY(!storeAttributes(id, values, NoteColumns::AndSizeAndTop));
        QVERIFY(!pDB->lastError().isEmpty());
        // Even with the widest column set, w still holds 1 after the refused save.
        QCOMPARE(TestDb::noteColumn(id, "w").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNoteRows)
#include "tst_noterows.moc"
