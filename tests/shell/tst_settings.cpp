/*
 * Checks the options dialog, the settings object and the language texts against one temporary
 * program folder that holds two language files, a database and the forms, all made once for every
 * case. Each case rewrites the params rows through load, which resets them, reads the interface
 * texts again and then reads the settings, always in that order. The cases then compare the
 * dialog's controls, the settings, the menu texts and the help window's document path. The
 * no-files case empties the language list itself and rebuilds it at its end, so later cases still
 * find both files.
 */
#include "Forms.h"
#include "Lang.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfHelp.h"
#include "TfOptions.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using Key = Settings::Key;

// The settings dialog over the program's settings, and the language texts, on one program folder.
class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The settings live on Main, so the controls the forms create and these reads share one
    // object.
    static Settings &settings() { return Main->settings; }
    template<typename Control>
    static Control *control(const char *name)
    {
        return ShellFixture::control<Control>(name);
    }

    // Each case starts from exactly the rows it names; an empty string leaves every setting at its
    // default.
    static void load(const QString &rows)
    {
        ShellFixture::resetParams(rows);
        Main->getCaptions();
        settings().getParams();
    }

private slots:
    void initTestCase()
    {
        // The English file lacks 1002 and 2006.001, and the Deutsch file lacks 1003, so those keys
        // show as "#" plus the key in the cases below.
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("b_English.lng"),
                                    QStringLiteral("English"),
                                    QStringLiteral("1003=Archive\n2006=Position\n2006.000=Centred\n"
                                                   "2201=Damaged\n4001=Help"));
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("a_Deutsch.lng"),
                                    QStringLiteral("Deutsch"),
                                    QStringLiteral("1002=Neue Notiz\n4001=Hilfe"));
        // Made once for the whole run: no case rebuilds the database or the forms, only the params
        // rows.
        TestDb::makeDatabase(m_dir.path());
        ShellFixture::createFormsIn(m_dir.path());
    }

    // ---- the dialog shows and edits the settings ----

    void controlsShowTheStoredValues()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('rgFind', '1');"
                            "insert into params (cName, cValue) values ('rgAutoSave', '-1');"
                            "insert into params (cName, cValue) values ('edX', '12');"
                            "insert into params (cName, cValue) values ('cbAutoStart', '-1')"));
        // A stored -1 selects no radio item, while the check box takes -1 as checked.
        QCOMPARE(control<TsRadioGroup>("rgFind")->ItemIndex(), 1);
        QCOMPARE(control<TsRadioGroup>("rgAutoSave")->ItemIndex(), -1);
        QCOMPARE(control<TsEdit>("edX")->text(), QStringLiteral("12"));
        QVERIFY(control<QCheckBox>("cbAutoStart")->isChecked());
        // Texts replace the radio items; the groups show their settings again at once.
        Main->getCaptions();
        QCOMPARE(control<TsRadioGroup>("rgFind")->ItemIndex(), 1);
        QCOMPARE(control<TsRadioGroup>("rgFind")->Items().size(), 2);
    }

    // A change in the dialog reaches the settings at once; nothing is stored.
    void controlChangesTakeEffectAtOnce()
    {
        load(QString());
        control<TsRadioGroup>("rgAutoSave")->setItemIndex(1);
        // The setting changes at once, yet getParamByName still gives "n/a" because no row is
        // written.
        QCOMPARE(settings().choice(Key::rgAutoSave), 1);
        control<TsEdit>("edW")->setText(QStringLiteral("300"));
        QCOMPARE(settings().text(Key::edW), QStringLiteral("300"));
        control<QCheckBox>("cbAutoStart")->setChecked(true);
        QCOMPARE(settings().number(Key::cbAutoStart), -1);
        QCOMPARE(settings().getParamByName(QStringLiteral("rgAutoSave")), QStringLiteral("n/a"));
        // Reading the rows back shows what is stored.
        settings().getParams();
        // No row was written, so reading again restores the defaults 0 and 240.
        QCOMPARE(control<TsRadioGroup>("rgAutoSave")->ItemIndex(), 0);
        QCOMPARE(control<TsEdit>("edW")->text(), QStringLiteral("240"));
    }

    void fontValuesAndDescription()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('fontName', 'Arial');"
                            "insert into params (cName, cValue) values ('fontSize', '12');"
                            "insert into params (cName, cValue) values ('fontBold', '-1');"
                            "insert into params (cName, cValue) values ('fontItalic', '1');"
                            "insert into params (cName, cValue) values ('fontUnder', '-1')"));
        // Bold and underline are stored as -1 and show in the description, while italic stored as
        // 1 does not, giving "Arial, 12, bold, underline".
        QCOMPARE(settings().fontBold(), -1);
        QCOMPARE(control<QLabel>("lbValueFont")->text(),
                 QStringLiteral("Arial, 12, bold, underline"));
        load(QString());
        // With no rows the default font shows with no style words.
        QCOMPARE(control<QLabel>("lbValueFont")->text(), QStringLiteral("DejaVu Sans, 10"));
    }

    // ---- language files and texts ----

    void languageList()
    {
        // Sorted by file name, so a_Deutsch lists before b_English and the combo box shows Deutsch
        // at index 0.
        QCOMPARE(languageFiles.lFilesLang, QStringList({"a_Deutsch.lng", "b_English.lng"}));
        auto *box = control<QComboBox>("cbLang");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("Deutsch"));
    }

    void storedLanguageChoosesFile_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("newItem");
        QTest::addColumn<QString>("archiveItem");
        QTest::addColumn<QString>("helpFile");
        // English has Archive but no 1002, so New shows "#1002"; Deutsch has the opposite gap.
        QTest::newRow("English") << "English"
                                 << "#1002"
                                 << "Archive"
                                 << "b_English.hlp";
        QTest::newRow("Deutsch") << "Deutsch"
                                 << "Neue Notiz"
                                 << "#1003"
                                 << "a_Deutsch.hlp";
        // Names compare exactly; with a name no file carries the program speaks the English it
        // is written with, never another file's language.
        QTest::newRow("case differs") << "english"
                                      << "New"
                                      << "Archive"
                                      << "English.hlp";
        // Without an exact file the built-in English gives New and Archive, and the help file is
        // English.hlp.
        QTest::newRow("unknown") << "Klingon"
                                 << "New"
                                 << "Archive"
                                 << "English.hlp";
    }
    void storedLanguageChoosesFile()
    {
        QFETCH(QString, stored);
        QFETCH(QString, newItem);
        QFETCH(QString, archiveItem);
        QFETCH(QString, helpFile);
        load(QStringLiteral("insert into params (cName, cValue) values ('cbLang', '%1')")
                 .arg(stored));
        QCOMPARE(Main->New1->text(), newItem);
        QCOMPARE(Main->mnuMainArh->text(), archiveItem);
        // The help path is the folder's help directory plus the language file's name with .hlp in
        // place of .lng.
        QCOMPARE(fHelp->documentPath(), m_dir.path() + QStringLiteral("/help/") + helpFile);
        // A negative position means no file carries the stored name, and then the combo box shows
        // nothing.
        const int listed = languageFiles.position(stored);
        QCOMPARE(control<QComboBox>("cbLang")->currentText(),
                 listed < 0 ? QString() : settings().text(Key::cbLang));
        // The name stays what was stored until another language is chosen.
        QCOMPARE(settings().text(Key::cbLang), stored);
    }

    // The help window follows the language chosen in the dialog, before it is applied.
    void helpFollowsTheChosenLanguage()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('cbLang', 'English')"));
        // Index 0 is Deutsch; the setting and the help window follow without the dialog being
        // confirmed.
        control<QComboBox>("cbLang")->setCurrentIndex(0);
        QCOMPARE(settings().text(Key::cbLang), QStringLiteral("Deutsch"));
        QCOMPARE(fHelp->documentPath(), m_dir.path() + QStringLiteral("/help/a_Deutsch.hlp"));
    }

    void textsAndRadioItems()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('cbLang', 'English');"
                            "insert into params (cName, cValue) values ('rgScreenPosition', '1')"));
        auto *group = control<TsRadioGroup>("rgScreenPosition");
        QCOMPARE(group->title(), QStringLiteral("Position"));
        // 2006.000 comes from the file, while 2006.001 is missing there and shows as its key; the
        // stored 1 still selects it.
        QCOMPARE(group->Items(), QStringList({"Centred", "#2006.001"}));
        QCOMPARE(langTexts.value(2201), QStringLiteral("Damaged"));
        // 3005 is in neither file, so the text map gives the key itself.
        QCOMPARE(langTexts.value(3005), QStringLiteral("#3005"));
        QCOMPARE(Main->mnuHelp->text(), QStringLiteral("Help"));
        QCOMPARE(group->ItemIndex(), 1);
    }

    // Without language files the program speaks the English it is written with: no text shows
    // as its bare key.
    void noLanguageFilesAtAll()
    {
        const QStringList saved = languageFiles.lFilesLang;
        // Leaves the program with no language files for this case only.
        languageFiles = LanguageFiles();
        load(QStringLiteral("insert into params (cName, cValue) values ('cbLang', 'English')"));
        QCOMPARE(Main->New1->text(), QStringLiteral("New"));
        QCOMPARE(langText(QStringLiteral("2006.000")), QStringLiteral("centred on the screen"));
        QCOMPARE(fHelp->documentPath(), m_dir.path() + QStringLiteral("/help/English.hlp"));
        // Reading the folder again brings back both files for the cases that follow.
        fOptions->getLangList();
        QCOMPARE(languageFiles.lFilesLang, saved);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
