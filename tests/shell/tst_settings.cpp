#include "Forms.h"
#include "Lang.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfOptions.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"
#include "ui_TfOptions.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Settings rows, their controls and the language texts, on one program folder.
class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    Ui::TfOptions &o() { return *fOptions->ui; }

    void load(const QString &rows)
    {
        ShellFixture::resetParams(rows);
        Main->getCaptions();
        Main->getParams();
    }

private slots:
    void initTestCase()
    {
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("b_English.lng"),
                                    QStringLiteral("English"),
                                    QStringLiteral("1003=Archive\n2006=Position\n2006.000=Centred\n"
                                                   "2201=Damaged\n4001=Help"));
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("a_Deutsch.lng"),
                                    QStringLiteral("Deutsch"),
                                    QStringLiteral("1002=Neue Notiz\n4001=Hilfe"));
        TestDb::makeDatabase(m_dir.path());
        ShellFixture::createFormsIn(m_dir.path());
    }

    // ---- rows into controls ----

    void radioValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("-1 no choice") << "-1" << -1;
        QTest::newRow("-5 no choice") << "-5" << -1;
        QTest::newRow("7 last item") << "7" << 1;
    }
    void radioValues()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        load(QStringLiteral("insert into params (cName, cValue) values ('rgFind', '%1')")
                 .arg(stored));
        QCOMPARE(o().rgFind->ItemIndex(), index);
    }

    void keyDifferingInCaseReachesControl()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('RGAUTOSAVE', '1');"
                            "insert into params (cName, cValue) values ('FONTSIZE', '30')"));
        QCOMPARE(o().rgAutoSave->ItemIndex(), 1);
        // Font keys are matched exactly: that row sets nothing, the default stands.
        QCOMPARE(fontSize, 10);
    }

    // A value that does not convert is skipped; the rows after it still apply.
    void badValuesAreSkipped()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('rgAutoSave', 'x');"
                            "insert into params (cName, cValue) values ('edX', '12a');"
                            "insert into params (cName, cValue) values ('fontSize', 'big');"
                            "insert into params (cName, cValue) values ('rgStyle', '1')"));
        QCOMPARE(o().rgStyle->ItemIndex(), 1);
        QCOMPARE(o().edX->text(), QStringLiteral("100"));
    }

    void editValuesFitTheScreen()
    {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        load(QStringLiteral("insert into params (cName, cValue) values ('edX', '99999');"
                            "insert into params (cName, cValue) values ('edW', '50');"
                            "insert into params (cName, cValue) values ('edY', '')"));
        QCOMPARE(o().edX->text(), QString::number(screen.width()));
        QCOMPARE(o().edW->text(), QStringLiteral("120"));
        QCOMPARE(o().edY->text(), QString());
    }

    void missingRowsTakeDefaults()
    {
        load(QString());
        QCOMPARE(o().rgAutoSave->ItemIndex(), 0);
        QCOMPARE(o().rgAutoClose->ItemIndex(), 1);
        QCOMPARE(o().edW->text(), QStringLiteral("240"));
        QCOMPARE(fontName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(fontSize, 10);
        QCOMPARE(o().lbValueFont->text(), QStringLiteral("DejaVu Sans, 10"));
    }

    void fontValuesAndDescription()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('fontName', 'Arial');"
                            "insert into params (cName, cValue) values ('fontSize', '12');"
                            "insert into params (cName, cValue) values ('fontBold', '-1');"
                            "insert into params (cName, cValue) values ('fontItalic', '1');"
                            "insert into params (cName, cValue) values ('fontUnder', '-1')"));
        QCOMPARE(fontBold, -1);
        QCOMPARE(o().lbValueFont->text(), QStringLiteral("Arial, 12, bold, underline"));
    }

    void paramByName()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('edX', null)"));
        QCOMPARE(Main->getParamByName(QStringLiteral("edX")), QString());
        QCOMPARE(Main->getParamByName(QStringLiteral("EDX")), QString());
        QCOMPARE(Main->getParamByName(QStringLiteral("nothing")), QStringLiteral("n/a"));
    }

    void setParamByNameKeepsOneRowPerSetting()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('rgColor', '0')"));
        Main->setParamByName(QStringLiteral("newKey"), QStringLiteral("a"));
        Main->setParamByName(QStringLiteral("newKey"), QStringLiteral("b"));
        Main->setParamByName(QStringLiteral("RGCOLOR"), QStringLiteral("1"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params where cName='newKey'")), 1);
        QCOMPARE(Main->getParamByName(QStringLiteral("newKey")), QStringLiteral("b"));
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params where cName='rgColor'")), 1);
        QCOMPARE(Main->getParamByName(QStringLiteral("rgColor")), QStringLiteral("1"));
        QCOMPARE(Main->setParamByName(QStringLiteral("x"), 5), QString());
    }

    // ---- language files and texts ----

    void languageList()
    {
        QCOMPARE(fOptions->lFilesLang, QStringList({"a_Deutsch.lng", "b_English.lng"}));
        QCOMPARE(o().cbLang->count(), 2);
        QCOMPARE(o().cbLang->itemText(0), QStringLiteral("Deutsch"));
    }

    void storedLanguageChoosesFile_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("newItem");
        QTest::addColumn<QString>("archiveItem");
        QTest::addColumn<QString>("helpFile");
        // clang-format off
        QTest::newRow("English") << "English" << "#1002" << "Archive" << "b_English.hlp";
        QTest::newRow("Deutsch") << "Deutsch" << "Neue Notiz" << "#1003" << "a_Deutsch.hlp";
        // Names compare exactly; a name no file carries falls back to the first listed file.
        QTest::newRow("case differs") << "english" << "Neue Notiz" << "#1003" << "a_Deutsch.hlp";
        QTest::newRow("unknown") << "Klingon" << "Neue Notiz" << "#1003" << "a_Deutsch.hlp";
        // clang-format on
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
        QCOMPARE(helpDocumentPath(), m_dir.path() + QStringLiteral("/help/") + helpFile);
    }

    void textsAndRadioItems()
    {
        load(QStringLiteral("insert into params (cName, cValue) values ('cbLang', 'English');"
                            "insert into params (cName, cValue) values ('rgScreenPosition', '1')"));
        QCOMPARE(o().rgScreenPosition->title(), QStringLiteral("Position"));
        QCOMPARE(o().rgScreenPosition->Items(), QStringList({"Centred", "#2006.001"}));
        QCOMPARE(langTexts.value(2201), QStringLiteral("Damaged"));
        QCOMPARE(langTexts.value(3005), QStringLiteral("#3005"));
        QCOMPARE(Main->mnuHelp->text(), QStringLiteral("Help"));
        // Texts replace the radio items; the stored choice is set again afterwards.
        QCOMPARE(o().rgScreenPosition->ItemIndex(), 1);
        Main->getCaptions();
        QCOMPARE(o().rgScreenPosition->Items().size(), 2);
    }

    void noLanguageFilesAtAll()
    {
        QTemporaryDir empty;
        QString saved = fOptions->lFilesLang.join(QLatin1Char('|'));
        fOptions->lFilesLang.clear();
        o().cbLang->clear();
        load(QStringLiteral("insert into params (cName, cValue) values ('cbLang', 'English')"));
        QCOMPARE(Main->New1->text(), QStringLiteral("#1002"));
        QCOMPARE(langText(QStringLiteral("2006.000")), QStringLiteral("#2006.000"));
        QCOMPARE(helpDocumentPath(), QString());
        fOptions->getLangList();
        QCOMPARE(fOptions->lFilesLang.join(QLatin1Char('|')), saved);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
