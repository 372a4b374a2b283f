/*
 * Tests the Settings object against a real params table in a temporary database to which the
 * global pDB is connected. load replaces every row with the given ones and calls getParams; each
 * test then checks the values read, the change signals, or the rows stored. The tests run in order
 * on one database, and each first deletes every row of params, directly or through load, so none
 * of them depends on rows left by another. storeAllOrNothing adds a refusing trigger and drops it
 * again before it ends.
 */
#include "Errors.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "TestDb.h"
#include "TpDB.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Key = Settings::Key;

// The settings object on its own: the table of keys and defaults, the rows read into it and
// stored from it, and its change signal. No widget is involved.
class TestSettingsTable : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Replaces every settings row by the given ones and reads them.
    static void load(Settings &settings, const QList<QPair<QString, QString>> &rows)
    {
        // The inserts bind name and value as parameters; load does not check whether CMD succeeds.
        pDB->CMD(QStringLiteral("delete from params"));
        for (const auto &row : rows)
            pDB->CMD(QStringLiteral("insert into params (cName, cValue) values (?, ?)"),
                     {row.first, row.second});
        settings.getParams();
    }

private slots:
    void initTestCase()
    {
        // One database in the temporary folder serves every test, with pDB connected to it.
        TestDb::makeDatabase(m_dir.path());
        TestDb::connectGlobalDb(m_dir.filePath(QStringLiteral("tackly.mdb")));
    }

    // Without rows every key holds its default, in the form its kind reads.
    void everyKeyWithoutRowHasItsDefault()
    {
        Settings settings;
        load(settings, {});
        for (const Settings::Entry &e : Settings::table()) {
            // Each table entry's name is what Settings::name gives for its key.
            QCOMPARE(Settings::name(e.key), QLatin1String(e.name));
            if (e.key == Key::cbLang)
                continue; // the language comes from its row only when texts are loaded
            // Each default is compared as the text valueText gives back.
            QCOMPARE(settings.valueText(e.key), QLatin1String(e.defaultValue));
        }
        // The same defaults as read through the kind-specific getters.
        QCOMPARE(settings.choice(Key::rgAutoSave), 0);
        QCOMPARE(settings.text(Key::edW), QStringLiteral("240"));
        QCOMPARE(settings.fontName(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(settings.fontSize(), 10);
    }

    void storedValuesOfEachKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("value"); // as valueText gives it back
        // Choices: -1 and -5 both read back as -1, no choice, and 7 reads back as the last item,
        // 1. A choice name is matched in any case.
        QTest::newRow("choice") << "rgFind"
                                << "1" << Key::rgFind << "1";
        QTest::newRow("choice -1 is no choice") << "rgFind"
                                                << "-1" << Key::rgFind << "-1";
        QTest::newRow("choice -5 is no choice") << "rgFind"
                                                << "-5" << Key::rgFind << "-1";
        QTest::newRow("choice 7 is the last item") << "rgFind"
                                                   << "7" << Key::rgFind << "1";
        QTest::newRow("choice name in another case") << "RGAUTOSAVE"
                                                     << "1" << Key::rgAutoSave << "1";
        QTest::newRow("edit") << "edX"
                              << "12" << Key::edX << "12";
        QTest::newRow("empty edit") << "edY"
                                    << "" << Key::edY << "";
        // Edits: a value past the screen width is cut to it, a width below 120 is raised to 120,
        // and text that is no number gives 100.
        QTest::newRow("edit past the screen") << "edX"
                                              << "99999" << Key::edX << "screen width";
        QTest::newRow("size below 120") << "edW"
                                        << "50" << Key::edW << "120";
        QTest::newRow("edit not a number") << "edX"
                                           << "12a" << Key::edX << "100";
        // A stored flag "1" reads back as -1, and "0" as 0.
        QTest::newRow("flag") << "cbAutoStart"
                              << "1" << Key::cbAutoStart << "-1";
        QTest::newRow("flag off") << "cbAutoStart"
                                  << "0" << Key::cbAutoStart << "0";
        QTest::newRow("font name") << "fontName"
                                   << "Arial" << Key::fontName << "Arial";
        QTest::newRow("font number") << "fontColor"
                                     << "-16777208" << Key::fontColor << "-16777208";
        // Unlike a choice name, "FONTSIZE" in another case leaves the font size at its default 10.
        QTest::newRow("font key in another case") << "FONTSIZE"
                                                  << "30" << Key::fontSize << "10";
        QTest::newRow("font number not a number") << "fontSize"
                                                  << "big" << Key::fontSize << "10";
    }
    void storedValuesOfEachKind()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(Key, key);
        QFETCH(QString, value);
        // "screen width" is a marker, replaced here by the primary screen's width.
        if (value == QLatin1String("screen width"))
            value = QString::number(QGuiApplication::primaryScreen()->size().width());
        Settings settings;
        load(settings, {{name, stored}});
        QCOMPARE(settings.valueText(key), value);
    }

    // A value that does not fit is skipped; the rows after it still apply.
    void badRowDoesNotStopTheOthers()
    {
        Settings settings;
        // "x" fits no choice, so rgAutoSave keeps its default 0, while rgStyle after it is still
        // set. The cbLang row is read but does not set the language.
        load(settings, {{"rgAutoSave", "x"}, {"rgStyle", "1"}, {"cbLang", "Deutsch"}});
        QCOMPARE(settings.choice(Key::rgAutoSave), 0);
        QCOMPARE(settings.choice(Key::rgStyle), 1);
        QCOMPARE(settings.text(Key::cbLang), QStringLiteral("English")); // rows never set it
        // listParams has one entry for each row read, the skipped one included.
        QCOMPARE(settings.listParams.size(), 3);
    }

    // Reading rows says once for each setting that changed, and nothing for the others.
    void oneChangeSignalPerChange()
    {
        Settings settings;
        // Loading without rows first puts every key at its default, so the spy sees only changes
        // from the defaults.
        load(settings, {});
        QSignalSpy spy(&settings, &Settings::changed);
        // rgAutoSave "0" equals its default, so only rgFind and edX signal, in the order of their
        // rows.
        load(settings, {{"rgFind", "1"}, {"edX", "50"}, {"rgAutoSave", "0"}});
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).value<Key>(), Key::rgFind);
        QCOMPARE(spy.at(1).at(0).value<Key>(), Key::edX);
        spy.clear();
        // Setting the value a key already holds emits nothing.
        settings.set(Key::rgFind, 1);
        QCOMPARE(spy.size(), 0);
        settings.set(Key::rgFind, -1);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(settings.choice(Key::rgFind), -1);
        // -9 means no choice, like the -1 already held, so the value does not change.
        settings.set(Key::rgFind, -9); // still no choice: no change
        QCOMPARE(spy.size(), 1);
    }

    void paramByName()
    {
        Settings settings;
        pDB->CMD(QStringLiteral("delete from params"));
        // A null value reads as an empty string, the name is matched in any case, and a name with
        // no row gives "n/a".
        pDB->CMD(QStringLiteral("insert into params (cName, cValue) values ('edX', null)"));
        QCOMPARE(settings.getParamByName(QStringLiteral("edX")), QString());
        QCOMPARE(settings.getParamByName(QStringLiteral("EDX")), QString());
        QCOMPARE(settings.getParamByName(QStringLiteral("nothing")), QStringLiteral("n/a"));
    }

    // Stored values come back the same at the next reading; one row per setting.
    void storedValuesRoundTrip()
    {
        Settings settings;
        load(settings, {{"rgColor", "0"}});
        settings.set(Key::rgColor, 1);
        settings.set(Key::edH, QStringLiteral("300"));
        settings.set(Key::fontBold, -1);
        for (Key key : {Key::rgColor, Key::edH, Key::fontBold})
            settings.setParamByName(Settings::name(key), settings.valueText(key));
        // A name that differs only in case updates the existing row, so rgColor still has exactly
        // one row.
        settings.setParamByName(QStringLiteral("RGCOLOR"), QStringLiteral("1"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params where cName='rgColor'")), 1);
        // For the name "x" with 5, the result is an empty string.
        QCOMPARE(settings.setParamByName(QStringLiteral("x"), 5), QString());

        // A fresh object reads the stored rows back.
        Settings again;
        again.getParams();
        QCOMPARE(again.choice(Key::rgColor), 1);
        QCOMPARE(again.text(Key::edH), QStringLiteral("300"));
        QCOMPARE(again.fontBold(), -1);
    }

    // Every setting is stored, or none: a failing write takes back those before it.
    void storeAllOrNothing()
    {
        Settings settings;
        load(settings, {{"rgFind", "0"}});
        settings.set(Key::rgFind, 1);
        settings.set(Key::edX, QString());
        settings.set(Key::cbLang, QStringLiteral("Deutsch"));
        // The trigger refuses only the fontStrike row, so storeParams fails when it reaches that
        // row. The checks after it show every earlier write taken back: one row, rgFind still "0",
        // and listParams unchanged.
        pDB->CMD(QStringLiteral("create trigger refuse before insert on params "
                                "when new.cName='fontStrike' begin "
                                "select raise(abort, 'refused'); end"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, settings.storeParams());
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), 1);
        QCOMPARE(settings.getParamByName(QStringLiteral("rgFind")), QStringLiteral("0"));
        QCOMPARE(settings.listParams.size(), 1);
        pDB->CMD(QStringLiteral("drop trigger refuse"));

        settings.storeParams();
        // With the trigger dropped, one row is stored for each key.
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), Settings::KeyCount);
        QCOMPARE(settings.listParams.size(), Settings::KeyCount);
        QCOMPARE(settings.getParamByName(QStringLiteral("rgFind")), QStringLiteral("1"));
        // An edit set to an empty string is stored as one.
        QCOMPARE(settings.getParamByName(QStringLiteral("edX")), QString());
        QCOMPARE(settings.getParamByName(QStringLiteral("cbLang")), QStringLiteral("Deutsch"));
    }

    // The default button's values: every setting but the language and the font.
    void defaults()
    {
        Settings settings;
        load(settings, {{"rgArchive", "0"},
                        {"rgColor", "0"},
                        {"edW", "500"},
                        {"cbAutoStart", "-1"},
                        {"fontBold", "-1"},
                        {"fontName", "Arial"}});
        settings.set(Key::cbLang, QStringLiteral("Deutsch"));
        // setDefaults puts rgArchive and rgColor back to 1, edW to 240 and cbAutoStart to 0, but
        // leaves fontBold, fontName and cbLang as they were.
        settings.setDefaults();
        QCOMPARE(settings.choice(Key::rgArchive), 1);
        QCOMPARE(settings.choice(Key::rgColor), 1);
        QCOMPARE(settings.text(Key::edW), QStringLiteral("240"));
        QCOMPARE(settings.number(Key::cbAutoStart), 0);
        QCOMPARE(settings.fontBold(), -1);
        QCOMPARE(settings.fontName(), QStringLiteral("Arial"));
        QCOMPARE(settings.text(Key::cbLang), QStringLiteral("Deutsch"));
    }
};

// The full main makes an application object, which the primaryScreen call in
// storedValuesOfEachKind needs.
QTEST_MAIN(TestSettingsTable)
#include "tst_settings_table.moc"
