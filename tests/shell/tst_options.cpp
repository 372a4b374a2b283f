#include "BoxAnswers.h"
#include "Forms.h"
#include "Lang.h"
#include "NoteFixture.h"
#include "NoteList.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfArchive.h"
#include "TfFontDialog.h"
#include "TfFunctional.h"
#include "TfHelp.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <functional>

using Key = Settings::Key;

namespace {

// The texts of a language file that lacks the input check's keys: the program's own English.
const QString mustBeNumber = QStringLiteral("Input error: Must be a number");

QString outOfRange(int lower, int upper)
{
    return QStringLiteral("Input error: Out of range (%1<-->%2)").arg(lower).arg(upper);
}

} // namespace

// The settings dialog's behaviour on a screen of 800 by 600 pixels: the checks of its edits,
// Apply, Ok, Cancel, the default button, the font, Escape and F1.
class TestOptions : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    BoxAnswers m_answers; // a message box nobody answers is closed

    // Answers the font dialog with the choice made in it, then OK or Cancel; shown is what it
    // showed when it opened.
    void answerFont(const std::function<void(TfFontDialog &)> &choose, bool ok,
                    TfFontDialog::Font *shown = nullptr)
    {
        m_answers.next([=](QDialog &box) {
            auto *dialog = qobject_cast<TfFontDialog *>(&box);
            QVERIFY(dialog);
            if (shown)
                *shown = dialog->choice();
            if (choose)
                choose(*dialog);
            ok ? dialog->accept() : dialog->reject();
        });
    }

    static Settings &settings() { return Main->settings; }
    template<typename Control>
    static Control *control(const char *name)
    {
        return ShellFixture::control<Control>(name);
    }
    static TsEdit *edit(const char *name) { return control<TsEdit>(name); }
    static QString stored(const char *name)
    {
        return settings().getParamByName(QLatin1String(name));
    }

    static void showDialog()
    {
        fOptions->show();
        QApplication::setActiveWindow(fOptions);
    }

private slots:
    void initTestCase()
    {
        Settings::setScreenSizeSource([] { return QSize(800, 600); });
        ShellFixture::writeLanguage(
            m_dir.path(), QStringLiteral("Deutsch.lng"), QStringLiteral("Deutsch"),
            QStringLiteral("1002=Neu\n2002=Notizarchiv\n2004=Einstellungen\n"
                           "2006=Lage\n2006.000=Mitte\n2006.001=Punkt\n"
                           "13002=Archivieren"));
        ShellFixture::startIn(m_dir.path(), m_config.path(),
                              QStringLiteral("1002=New\n2002=Note archive\n2004=Settings\n"
                                             "2006=Position\n2006.000=Centred\n2006.001=At\n"
                                             "13002=Archive"));
    }

    void init()
    {
        ShellFixture::resetNotes();
        pDB->CMD(QStringLiteral("delete from params"));
        for (const Settings::Entry &e : Settings::table())
            pDB->CMD(QStringLiteral("insert into params (cName, cValue) values (?, ?)"),
                     {QLatin1String(e.name), QLatin1String(e.defaultValue)});
        Main->getCaptions();
        settings().getParams();
        fOptions->showSettings();
    }

    void cleanup() { fOptions->hide(); }

    // ---- the checks of the position and size edits ----

    void editChecks_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed"); // one key at a time into the emptied edit
        QTest::addColumn<QString>("setByCode");
        QTest::addColumn<bool>("leave");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("setting"); // what the program reads meanwhile

        QTest::newRow("a letter") << "edX"
                                  << "1a" << QString() << false << QStringList{mustBeNumber} << "1";
        QTest::newRow("a letter, left")
            << "edX"
            << "1a" << QString() << true << QStringList{mustBeNumber, mustBeNumber} << "1";
        QTest::newRow("past the screen width")
            << "edX"
            << "900" << QString() << false << QStringList{outOfRange(0, 800)} << "90";
        QTest::newRow("past the screen height")
            << "edH"
            << "601" << QString() << false << QStringList{outOfRange(120, 600)} << "60";
        QTest::newRow("240 digit by digit") << "edW"
                                            << "240" << QString() << true << QStringList() << "240";
        // A text rejected when the edit is left goes back out of the settings: they hold the
        // last text that passed.
        QTest::newRow("100 in edW, left")
            << "edW"
            << "100" << QString() << true << QStringList{outOfRange(120, 800)} << "240";
        QTest::newRow("empty edX, left")
            << "edX" << QString() << QString() << true << QStringList() << "";
        QTest::newRow("empty edW, left") << "edW" << QString() << QString() << true
                                         << QStringList{outOfRange(120, 800)} << "240";
        QTest::newRow("past 32 bits")
            << "edY" << QString() << "2147483648" << false << QStringList{outOfRange(0, 600)} << "";
        QTest::newRow("set by code")
            << "edY" << QString() << "x1" << false << QStringList{mustBeNumber} << "";
        QTest::newRow("fits, set by code")
            << "edY" << QString() << "599" << false << QStringList() << "599";
    }
    void editChecks()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, setByCode);
        QFETCH(bool, leave);
        QFETCH(QStringList, messages);
        QFETCH(QString, setting);
        showDialog();
        auto *ed = fOptions->findChild<TsEdit *>(edit);
        control<TsRadioGroup>("rgScreenPosition")->setItemIndex(1);
        ed->setFocus();
        ed->clear();
        QTest::keyClicks(ed, typed);
        if (!setByCode.isEmpty())
            ed->setText(setByCode);
        if (leave)
            QTest::keyClick(ed, Qt::Key_Tab);
        QCOMPARE(m_answers.shown(), messages);
        // A text that fails stays as typed; the edit keeps or gets the focus back.
        QCOMPARE(ed->text(), setByCode.isEmpty() ? typed : setByCode);
        if (!messages.isEmpty())
            QCOMPARE(fOptions->focusWidget(), ed);
        QCOMPARE(settings().text(*Settings::keyOf(edit)), setting);
    }

    // The focus that the message box takes and gives back never starts the check of another
    // edit: one message for one fault, however the focus moves.
    void messageBoxStartsNoFurtherCheck()
    {
        showDialog();
        control<TsRadioGroup>("rgSize")->setItemIndex(0);
        edit("edH")->setText(QStringLiteral("50"));
        edit("edW")->setFocus();
        edit("edW")->setText(QStringLiteral("60"));
        QTest::keyClick(edit("edW"), Qt::Key_Tab);
        QCOMPARE(m_answers.shown(), QStringList{outOfRange(120, 800)});
        QCOMPARE(fOptions->focusWidget(), edit("edW"));
        QCOMPARE(m_answers.shown().size(), 1);
    }

    // A width that passes takes effect as it is typed; one rejected when the edit is left does
    // not: the dialog closed without storing, a new note takes the last width that passed.
    void newNoteAfterARejectedWidth()
    {
        showDialog();
        control<TsRadioGroup>("rgSize")->setItemIndex(0);
        TsEdit *ed = edit("edW");
        for (const char *typed : {"300", "50"}) {
            ed->setFocus();
            ed->selectAll();
            QTest::keyClicks(ed, QLatin1String(typed));
            QTest::keyClick(ed, Qt::Key_Tab);
        }
        QCOMPARE(m_answers.shown(), QStringList{outOfRange(120, 800)});
        QCOMPARE(ed->text(), QStringLiteral("50"));
        QCOMPARE(settings().text(Key::edW), QStringLiteral("300"));
        QTest::keyClick(ed, Qt::Key_Escape);
        QVERIFY(fOptions->isHidden());
        TfSObject *note = Main->notes->NewSObject();
        QTRY_COMPARE(note->width(), 300);
        QCOMPARE(stored("edW"), QStringLiteral("240"));
    }

    void editsFollowTheirChoices_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("positionEnabled");
        QTest::addColumn<bool>("sizeEnabled");
        QTest::newRow("centred, fixed size") << "rgScreenPosition=0;rgSize=0" << false << true;
        QTest::newRow("at a point, as the previous")
            << "rgScreenPosition=1;rgSize=1" << true << false;
        QTest::newRow("no choices") << "rgScreenPosition=-1;rgSize=-1" << true << true;
    }
    // The edits follow the stored choices as they are read, and the default button.
    void editsFollowTheirChoices()
    {
        QFETCH(QString, rows);
        QFETCH(bool, positionEnabled);
        QFETCH(bool, sizeEnabled);
        for (const QString &row : rows.split(QLatin1Char(';')))
            settings().setParamByName(row.section(QLatin1Char('='), 0, 0),
                                      row.section(QLatin1Char('='), 1));
        settings().getParams();
        QCOMPARE(edit("edX")->isEnabled(), positionEnabled);
        QCOMPARE(edit("edY")->isEnabled(), positionEnabled);
        QCOMPARE(edit("edW")->isEnabled(), sizeEnabled);
        QCOMPARE(edit("edH")->isEnabled(), sizeEnabled);
        fOptions->bDefaultClick();
        QVERIFY(!edit("edX")->isEnabled());
        QVERIFY(edit("edW")->isEnabled());
    }

    // ---- Apply, Ok, Cancel, Default ----

    // Apply stores every setting, one row each, in the dialog's order, as the controls show them.
    void applyStoresEveryRowInOrder()
    {
        pDB->CMD(QStringLiteral("delete from params"));
        settings().getParams();
        control<TsRadioGroup>("rgFind")->setItemIndex(1);
        control<TsRadioGroup>("rgScreenPosition")->setItemIndex(1);
        edit("edX")->clear();
        QVERIFY(fOptions->bApplyClick());
        QStringList names;
        pDB->Strs(QStringLiteral("select cName from params order by NID"), names);
        QCOMPARE(names, QStringList({"cbLang",
                                     "cbAutoStart",
                                     "rgArchive",
                                     "rgFind",
                                     "rgToDeleteArchive",
                                     "rgAutoSave",
                                     "rgAutoClose",
                                     "rgShowPictures",
                                     "rgPalette",
                                     "rgScreenPosition",
                                     "rgSize",
                                     "rgColor",
                                     "rgStyle",
                                     "edX",
                                     "edY",
                                     "edW",
                                     "edH",
                                     "rgShowPictFileName",
                                     "fontName",
                                     "fontSize",
                                     "fontColor",
                                     "fontBold",
                                     "fontItalic",
                                     "fontUnder",
                                     "fontStrike"}));
        QCOMPARE(stored("cbLang"), QStringLiteral("English"));
        QCOMPARE(stored("rgFind"), QStringLiteral("1"));
        QCOMPARE(stored("edX"), QString()); // an empty position is stored as it is
        QCOMPARE(stored("fontColor"), QStringLiteral("-16777208"));
        // Applying again updates the rows: still one row per setting.
        QVERIFY(fOptions->bApplyClick());
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from params")), 25);
    }

    // A bold italic font chosen in the font dialog survives a restart and writes new notes.
    void boldItalicFontSurvivesARestart()
    {
        answerFont(
            [](TfFontDialog &dialog) {
                dialog.cbBold->setChecked(true);
                dialog.cbItalic->setChecked(true);
                dialog.edSize->setValue(14);
            },
            true);
        QTest::mouseClick(control<QPushButton>("bFontSet"), Qt::LeftButton);
        QCOMPARE(control<QLabel>("lbValueFont")->text(),
                 QStringLiteral("DejaVu Sans, 14, bold, italic"));
        QCOMPARE(stored("fontBold"), QStringLiteral("0")); // nothing stored before Apply
        QVERIFY(fOptions->bApplyClick());
        QCOMPARE(stored("fontBold"), QStringLiteral("-1"));
        QCOMPARE(stored("fontItalic"), QStringLiteral("-1"));

        // What a restart reads.
        Settings again;
        again.getParams();
        QCOMPARE(again.fontBold(), -1);
        QCOMPARE(again.fontItalic(), -1);
        QCOMPARE(again.fontSize(), 14);
        settings().set(Key::fontBold, 0);
        settings().getParams();
        QVERIFY(control<QLabel>("lbValueFont")->text().endsWith(QStringLiteral(", bold, italic")));

        TfSObject *note = Main->notes->NewSObject();
        const QTextCharFormat format = note->sObject()->funcobj->currentCharFormat();
        QCOMPARE(format.fontWeight(), int(QFont::Bold));
        QVERIFY(format.fontItalic());
        QCOMPARE(format.fontPointSize(), 14.0);
    }

    // The font dialog opens on the font in use: OK without a change keeps it.
    void fontDialogOpensOnTheCurrentFont()
    {
        settings().set(Key::fontSize, 17);
        settings().set(Key::fontUnder, -1);
        settings().set(Key::fontColor, 0x0000FF);
        TfFontDialog::Font shown;
        answerFont(nullptr, true, &shown);
        QTest::mouseClick(control<QPushButton>("bFontSet"), Qt::LeftButton);
        QCOMPARE(m_answers.missing(), 0);
        QCOMPARE(shown.size, 17);
        QVERIFY(shown.underline);
        QVERIFY(!shown.bold);
        QCOMPARE(settings().fontName(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(settings().fontSize(), 17);
        QCOMPARE(settings().fontUnder(), -1);
        QCOMPARE(settings().fontColor(), 0x0000FF);

        answerFont([](TfFontDialog &dialog) { dialog.cbBold->setChecked(true); }, false);
        QTest::mouseClick(control<QPushButton>("bFontSet"), Qt::LeftButton);
        QCOMPARE(m_answers.missing(), 0);
        QCOMPARE(settings().fontBold(), 0);
    }

    // Nothing is stored while an edit holds a text that fails; the user is told why.
    void applyChecksEveryEditFirst()
    {
        control<TsRadioGroup>("rgFind")->setItemIndex(1);
        control<TsRadioGroup>("rgSize")->setItemIndex(0);
        edit("edH")->setText(QStringLiteral("100"));
        QVERIFY(!fOptions->bApplyClick());
        QCOMPARE(m_answers.shown(), QStringList{outOfRange(120, 600)});
        QCOMPARE(stored("rgFind"), QStringLiteral("0"));
        QCOMPARE(stored("edH"), QStringLiteral("240"));
    }

    // The file held by another program: the message says which file, why and what to do in
    // the person's words, not the engine's.
    void lockedFileIsToldInWords()
    {
        SQLite::Database other(pDB->base.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("begin exclusive");
        const auto noWait = boundedWait(0);
        control<TsRadioGroup>("rgFind")->setItemIndex(1);
        QVERIFY(!fOptions->bApplyClick());
        other.exec("rollback");
        QCOMPARE(m_answers.shown().size(), 1);
        const QString told = m_answers.shown().first();
        QVERIFY2(told.contains(QStringLiteral("The settings could not be stored in ") +
                               QDir::toNativeSeparators(pDB->base) +
                               QStringLiteral(": another program is using the file.")),
                 qPrintable(told));
        QVERIFY2(told.endsWith(QStringLiteral("Then press Apply again.")), qPrintable(told));
    }

    // A store that fails is shown, and leaves every row as it was.
    void failedStoreIsShown()
    {
        pDB->CMD(QStringLiteral("create trigger refuse before update of cValue on params "
                                "when new.cName='fontSize' begin "
                                "select raise(abort, 'the disk is full'); end"));
        control<TsRadioGroup>("rgFind")->setItemIndex(1);
        control<TsRadioGroup>("rgStyle")->setItemIndex(1);
        showDialog();
        fOptions->bOkClick();
        pDB->CMD(QStringLiteral("drop trigger refuse"));
        QCOMPARE(m_answers.shown().size(), 1);
        QVERIFY(m_answers.shown().at(0).contains(QStringLiteral("the disk is full")));
        QCOMPARE(stored("rgFind"), QStringLiteral("0"));
        QCOMPARE(stored("rgStyle"), QStringLiteral("0"));
        // The dialog stays open with the user's choices.
        QVERIFY(fOptions->isVisible());
        QCOMPARE(control<TsRadioGroup>("rgStyle")->ItemIndex(), 1);
    }

    // Apply in another language: every text anew, every radio group with its two items and its
    // choice, the note windows too (a closed one is gone by then).
    void applyInAnotherLanguage()
    {
        TfSObject *note = Main->notes->NewSObject();
        QPointer<TfSObject> closed = Main->notes->NewSObject();
        closed->FormClose();
        QTRY_VERIFY(!closed);
        QList<int> choices;
        const QList<TsRadioGroup *> groups = fOptions->findChildren<TsRadioGroup *>();
        for (TsRadioGroup *group : groups) {
            group->setItemIndex(choices.size() % 2);
            choices.append(group->ItemIndex());
        }
        auto *box = control<QComboBox>("cbLang");
        box->setCurrentIndex(box->findText(QStringLiteral("Deutsch")));
        QVERIFY(fOptions->bApplyClick());

        QCOMPARE(stored("cbLang"), QStringLiteral("Deutsch"));
        QCOMPARE(Main->New1->text(), QStringLiteral("Neu"));
        QCOMPARE(fOptions->windowTitle(), QStringLiteral("Einstellungen"));
        QCOMPARE(fArchive->windowTitle(), QStringLiteral("Notizarchiv"));
        QCOMPARE(control<TsRadioGroup>("rgScreenPosition")->Items(),
                 QStringList({"Mitte", "Punkt"}));
        for (int i = 0; i < groups.size(); ++i) {
            QCOMPARE(groups.at(i)->Items().size(), 2);
            QCOMPARE(groups.at(i)->ItemIndex(), choices.at(i));
        }
        QCOMPARE(note->bClose->toolTip(), QStringLiteral("Archivieren"));
        QCOMPARE(langText(QStringLiteral("1002")), QStringLiteral("Neu"));

        box->setCurrentIndex(box->findText(QStringLiteral("English")));
        QVERIFY(fOptions->bApplyClick());
        QCOMPARE(Main->New1->text(), QStringLiteral("New"));
        QCOMPARE(note->bClose->toolTip(), QStringLiteral("Archive"));
    }

    // Apply gives the palette and the file-name choice to every note window at once, and
    // shows each note's caption buttons.
    void applyReachesEveryNote()
    {
        TfSObject *note = Main->notes->NewSObject();
        const QColor before = note->Panel2->palette().color(QPalette::Window);
        // A picture whose file name is not shown, and the buttons folded away.
        const QString picture = m_dir.filePath(QStringLiteral("drawing.png"));
        QImage(40, 30, QImage::Format_RGB32).save(picture);
        NoteFixture::dropOnText(note, {QUrl::fromLocalFile(picture)});
        auto *panel = note->findChild<PicturePanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->labelHeight(), 0);
        auto *colour = note->findChild<QToolButton *>(QStringLiteral("bColor"));
        if (!colour->isHidden())
            QTest::mouseClick(note->findChild<QToolButton *>(QStringLiteral("bExpress")),
                              Qt::LeftButton);
        QVERIFY(colour->isHidden());

        control<TsRadioGroup>("rgPalette")->setItemIndex(0);
        control<TsRadioGroup>("rgShowPictFileName")->setItemIndex(0);
        QCOMPARE(note->Panel2->palette().color(QPalette::Window), before);
        QCOMPARE(panel->labelHeight(), 0);
        QVERIFY(fOptions->bApplyClick());
        QVERIFY(note->Panel2->palette().color(QPalette::Window) != before);
        QCOMPARE(panel->labelHeight(), 13);
        QVERIFY(!colour->isHidden());
    }

    void okStoresAndCloses()
    {
        showDialog();
        control<TsRadioGroup>("rgColor")->setItemIndex(0);
        QTest::mouseClick(control<QPushButton>("bOk"), Qt::LeftButton);
        QVERIFY(!fOptions->isVisible());
        QCOMPARE(stored("rgColor"), QStringLiteral("0"));
    }

    // Cancel brings back what is stored, the edits and the font included, and closes.
    void cancelBringsBackTheStoredValues()
    {
        showDialog();
        control<TsRadioGroup>("rgAutoSave")->setItemIndex(1);
        edit("edX")->setText(QStringLiteral("x"));
        edit("edY")->setText(QStringLiteral("7"));
        settings().set(Key::fontBold, -1);
        m_answers.clear();
        QTest::mouseClick(control<QPushButton>("bCancel"), Qt::LeftButton);
        QVERIFY(!fOptions->isVisible());
        QCOMPARE(settings().choice(Key::rgAutoSave), 0);
        QCOMPARE(control<TsRadioGroup>("rgAutoSave")->ItemIndex(), 0);
        QCOMPARE(edit("edX")->text(), QStringLiteral("100"));
        QCOMPARE(edit("edY")->text(), QStringLiteral("100"));
        QCOMPARE(settings().fontBold(), 0);
        QCOMPARE(control<QLabel>("lbValueFont")->text(), QStringLiteral("DejaVu Sans, 10"));
        QCOMPARE(m_answers.shown(), QStringList());
        QCOMPARE(stored("rgAutoSave"), QStringLiteral("0"));
    }

    // The default button resets and stores the settings; the language and the font stay.
    void defaultButton()
    {
        // Each of the seventeen settings the button resets: a stored value other than its
        // default, and the default.
        const QList<std::array<const char *, 3>> resets{{"rgArchive", "0", "1"},
                                                        {"rgFind", "1", "0"},
                                                        {"rgToDeleteArchive", "0", "1"},
                                                        {"rgAutoSave", "1", "0"},
                                                        {"rgAutoClose", "0", "1"},
                                                        {"rgShowPictures", "0", "1"},
                                                        {"rgPalette", "0", "1"},
                                                        {"rgScreenPosition", "1", "0"},
                                                        {"rgSize", "1", "0"},
                                                        {"rgColor", "0", "1"},
                                                        {"rgStyle", "1", "0"},
                                                        {"edX", "5", "100"},
                                                        {"edY", "7", "100"},
                                                        {"edW", "300", "240"},
                                                        {"edH", "310", "240"},
                                                        {"rgShowPictFileName", "0", "1"},
                                                        {"cbAutoStart", "-1", "0"}};
        for (const auto &[name, changed, standard] : resets)
            pDB->CMD(QStringLiteral("update params set cValue=? where cName=?"),
                     {QLatin1String(changed), QLatin1String(name)});
        pDB->CMD(QStringLiteral("update params set cValue='-1' where cName='fontBold'"));
        pDB->CMD(QStringLiteral("update params set cValue='Deutsch' where cName='cbLang'"));
        Main->getCaptions();
        settings().getParams();
        fOptions->showSettings();
        QVERIFY(control<QCheckBox>("cbAutoStart")->isChecked());
        edit("edX")->setText(QStringLiteral("6"));
        QTest::mouseClick(control<QPushButton>("bDefault"), Qt::LeftButton);
        for (const auto &[name, changed, standard] : resets) {
            QCOMPARE(stored(name), QLatin1String(standard));
            // The dialog shows the default too.
            if (auto *group = control<TsRadioGroup>(name))
                QCOMPARE(group->ItemIndex(), QByteArray(standard).toInt());
            else if (TsEdit *ed = edit(name))
                QCOMPARE(ed->text(), QLatin1String(standard));
            else
                QVERIFY(!control<QCheckBox>(name)->isChecked());
        }
        QCOMPARE(stored("fontBold"), QStringLiteral("-1"));
        QCOMPARE(stored("cbLang"), QStringLiteral("Deutsch"));
        QCOMPARE(control<QComboBox>("cbLang")->currentText(), QStringLiteral("Deutsch"));
        QCOMPARE(control<TsRadioGroup>("rgArchive")->ItemIndex(), 1);
        QCOMPARE(m_answers.shown(), QStringList());
    }

    // ---- keys ----

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<bool>("helpShown");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false;
        QTest::newRow("F1") << int(Qt::Key_F1) << true << true;
    }
    // Neither key stores or restores anything: a changed choice stays in effect.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, dialogOpen);
        QFETCH(bool, helpShown);
        fHelp->hide();
        showDialog();
        control<TsRadioGroup>("rgStyle")->setItemIndex(1);
        QTest::keyClick(control<TsRadioGroup>("rgStyle")->findChild<QWidget *>(), Qt::Key(key));
        QCOMPARE(fOptions->isVisible(), dialogOpen);
        QCOMPARE(fHelp->isVisible(), helpShown);
        QCOMPARE(settings().choice(Key::rgStyle), 1);
        QCOMPARE(stored("rgStyle"), QStringLiteral("0"));
        fHelp->hide();
    }

    // Tab and Shift+Tab go through the controls in the order they stand: the left column top to
    // bottom, the right one, then the buttons from left to right. A radio group is one stop (its
    // chosen item); the position and size edits follow the group they belong to.
    void tabOrder_data() { ShellFixture::addTabDirections(); }
    void tabOrder()
    {
        QFETCH(bool, backwards);
        // Every edit enabled.
        settings().set(Key::rgScreenPosition, 1);
        settings().set(Key::rgSize, 0);
        showDialog();
        QStringList order{"cbLang",      "rgAutoSave",       "rgToDeleteArchive",
                          "rgAutoClose", "rgPalette",        "rgArchive",
                          "rgFind",      "rgScreenPosition", "edX",
                          "edY",         "rgSize",           "edW",
                          "edH",         "rgColor",          "rgStyle",
                          "bFontSet",    "bApply",           "bDefault",
                          "bOk",         "bCancel"};
        if (backwards)
            std::reverse(order.begin(), order.end());
        control<QWidget>(qPrintable(order.last()))->setFocus();
        // A radio item stands for its group.
        const QStringList visited =
            ShellFixture::tabStops(int(order.size()), backwards, [](QWidget *focused) {
                QWidget *group = focused->parentWidget();
                return qobject_cast<TsRadioGroup *>(group) ? group->objectName()
                                                           : focused->objectName();
            });
        QVERIFY2(visited == order, qPrintable(visited.join(QLatin1Char(' '))));
    }

    // Every showing centres the dialog in the work area; a place given before does not last.
    void centredAtEveryShowing()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        fOptions->resize(400, 300);
        for (int i = 0; i < 2; ++i) {
            fOptions->hide();
            fOptions->move(3, 4);
            fOptions->show();
            QCOMPARE(fOptions->frameGeometry().center(), area.center());
        }
    }

    void cleanupTestCase() { Settings::setScreenSizeSource(nullptr); }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
