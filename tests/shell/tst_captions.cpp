#include "ArchiveModel.h"
#include "BoxAnswers.h"
#include "FakeShell.h"
#include "Forms.h"
#include "Lang.h"
#include "NoteList.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfFontDialog.h"
#include "TfHelp.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TsRadioGroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include <functional>

// Reads the text that one target of the interface text table shows.
using Probe = std::function<QString()>;
Q_DECLARE_METATYPE(Probe)

namespace {

// What a control shows as its own text: a caption, a label, a group's title.
QString shownText(QWidget *form, const char *name)
{
    QWidget *w = form->findChild<QWidget *>(QLatin1String(name));
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(w))
        return group->title();
    return QStringLiteral("no control ") + QLatin1String(name);
}

// A program-wide form, read when the probe runs.
using Form = QWidget *(*)();

Probe text(Form form, const char *name)
{
    return [form, name] { return shownText(form(), name); };
}

Probe title(Form form)
{
    return [form] { return form()->windowTitle(); };
}

Probe item(Form form, const char *name, int i)
{
    return [form, name, i] {
        return form()->findChild<TsRadioGroup *>(QLatin1String(name))->Items().value(i);
    };
}

// A hint, or with a name of nullptr the form's own hint.
Probe hint(Form form, const char *name)
{
    return [form, name] {
        QWidget *w = name ? form()->findChild<QWidget *>(QLatin1String(name)) : form();
        return w->toolTip();
    };
}

Probe columnTitle(int column)
{
    return [column] {
        auto *grid = fArchive->findChild<QTableView *>(QStringLiteral("JvDBGrid1"));
        return grid->model()->headerData(column, Qt::Horizontal).toString();
    };
}

Probe menu(QAction *TMain::*action)
{
    return [action] { return (Main->*action)->text(); };
}

Probe kept(int key)
{
    return [key] { return langTexts.value(key); };
}

// A hint of every note window, closed ones too; one window's differing text is shown.
template<typename Control>
Probe noteHint(Control *TfSObject::*control)
{
    return [control] {
        QStringList hints;
        for (TfSObject *note : Main->notes->listSObjects())
            hints.append((note->*control)->toolTip());
        hints.removeDuplicates();
        return hints.size() == 1 ? hints.first() : hints.join(QLatin1Char('|'));
    };
}

QWidget *options()
{
    return fOptions;
}
QWidget *archive()
{
    return fArchive;
}
QWidget *about()
{
    return fAbout;
}

struct Row
{
    QString key;
    Probe probe;
};

// The interface text table in its order, then the note windows' hints. A radio group's caption
// row is followed by its two items.
QList<Row> table()
{
    QList<Row> rows = {
        {"1002", menu(&TMain::New1)},           {"1003", menu(&TMain::mnuMainArh)},
        {"1004", menu(&TMain::mnuOptions)},     {"1005", menu(&TMain::Autorun)},
        {"1006", menu(&TMain::ExitItem)},       {"2002", title(archive)},
        {"2003", text(archive, "cbOnlyHeads")}, {"2004", title(options)},
        {"2005", text(options, "gbNew")},
    };
    auto radio = [&rows](const QString &key, const char *name) {
        rows.append({key, text(options, name)});
        rows.append({key + QStringLiteral(".000"), item(options, name, 0)});
        rows.append({key + QStringLiteral(".001"), item(options, name, 1)});
    };
    radio("2006", "rgScreenPosition");
    radio("2007", "rgSize");
    radio("2008", "rgColor");
    radio("2009", "rgStyle");
    rows += {
        {"2010", text(options, "lbX")},         {"2011", text(options, "lbY")},
        {"2012", text(options, "lbW")},         {"2013", text(options, "lbH")},
        {"2014", text(options, "gbMain")},      {"2015", text(options, "lbLang")},
        {"2016", text(options, "cbAutoStart")},
    };
    radio("2017", "rgToDeleteArchive");
    radio("2018", "rgAutoSave");
    radio("2019", "rgAutoClose");
    radio("2034", "rgPalette");
    rows.append({"2020", text(options, "gbArchive")});
    radio("2021", "rgArchive");
    rows += {
        {"2022", text(options, "bApply")},
        {"2023", text(options, "bDefault")},
        {"2024", text(options, "bOk")},
        {"2025", text(options, "bCancel")},
    };
    radio("2026", "rgFind");
    rows += {
        {"2027", text(archive, "lbFind")},
        {"2028", text(options, "lbCaptFont")},
        {"2029", text(options, "bFontSet")},
    };
    for (int key : {2030, 2031, 2201, 3001, 3002, 3003, 3004, 3005, 4001, 4002})
        rows.append({QString::number(key), kept(key)});
    rows += {
        {"4001", menu(&TMain::mnuHelp)},
        {"4002", menu(&TMain::mnuAbout)},
    };
    for (int key : {5001, 5002, 5003, 5004, 5005, 5006})
        rows.append({QString::number(key), kept(key)});
    rows += {
        {"5001", text(about, "Label1")}, {"5002", text(about, "Label3")},
        {"5003", text(about, "Label4")}, {"5004", text(about, "Label5")},
        {"5005", text(about, "Label9")}, {"5006", text(about, "Label10")},
    };
    radio("2032", "rgShowPictures");
    radio("2033", "rgShowPictFileName");
    rows += {
        {"12002", hint(archive, nullptr)},
        {"12003", hint(archive, "bDelete")},
        {"12004", hint(archive, "bRestore")},
        {"12005", hint(archive, "bFind")},
        {"12006", hint(archive, "edFind")},
        {"12007", hint(archive, "cbOnlyHeads")},
        {"12008", hint(archive, "bHelp")},
        {"12013", hint(archive, "bClearResult")},
        {"12009", hint(options, "bApply")},
        {"12010", hint(options, "bDefault")},
        {"12011", hint(options, "bOk")},
        {"12012", hint(options, "bCancel")},
        {"2101", columnTitle(ArchiveModel::CreatedColumn)},
        {"2102", columnTitle(ArchiveModel::ChangedColumn)},
        {"2103", columnTitle(ArchiveModel::HeadColumn)},
        {"13002", noteHint(&TfSObject::bClose)},
        {"13003", noteHint(&TfSObject::bOpens)},
        {"13004", noteHint(&TfSObject::bColor)},
        {"13005", noteHint(&TfSObject::bExpress)},
        {"13006", noteHint(&TfSObject::bTopMost)},
        {"13007", noteHint(&TfSObject::Panel5)},
        {"13008", noteHint(&TfSObject::bArchive)},
    };
    return rows;
}

} // namespace

// The interface texts of a language reach every form, the radio groups' items and every note
// window, at start-up and on Apply; the help and about windows.
class TestCaptions : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QString m_language; // the language applied last
    BoxAnswers m_boxes;

    // Chooses the language in the settings dialog and applies it.
    void apply(const QString &language)
    {
        if (m_language == language)
            return;
        auto *box = ShellFixture::control<QComboBox>("cbLang");
        box->setCurrentIndex(box->findText(language));
        QVERIFY(fOptions->bApplyClick());
        m_language = language;
    }

    void tableData()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Probe>("probe");
        const QList<Row> rows = table();
        for (int i = 0; i < rows.size(); ++i)
            QTest::addRow("%d: %s", i + 1, qPrintable(rows.at(i).key))
                << rows.at(i).key << rows.at(i).probe;
    }

private slots:
    void initTestCase()
    {
        QStringList terms;
        for (const Row &row : table())
            terms.append(row.key + QStringLiteral("=T") + row.key);
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("Empty.lng"),
                                    QStringLiteral("Empty"), QString());
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("Fixture.lng"),
                                    QStringLiteral("Fixture"), terms.join(QLatin1Char('\n')));
        // Languages that Qt has translations for; their files sort after Empty.lng, the
        // language the program falls back to.
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("German.lng"),
                                    QStringLiteral("Deutsch"), QString(), QStringLiteral("de"));
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("Nederlands.lng"),
                                    QStringLiteral("Nederlands"), QString(), QStringLiteral("nl"));
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("Russian.lng"),
                                    QStringLiteral("Русский"), QString(), QStringLiteral("ru"));
        ShellFixture::startIn(m_dir.path(), m_config.path(), QString());
        ShellFixture::resetNotes();
        Main->notes->NewSObject();
        Main->notes->NewSObject()->FormClose();
    }

    // Every target shows the text of its key.
    void textsOfTheFile_data() { tableData(); }
    void textsOfTheFile()
    {
        QFETCH(QString, key);
        QFETCH(Probe, probe);
        apply(QStringLiteral("Fixture"));
        QCOMPARE(probe(), QStringLiteral("T") + key);
    }

    // A file whose TERMS section is empty shows every key with "#" in front.
    void emptyTermsShowTheKeys_data() { tableData(); }
    void emptyTermsShowTheKeys()
    {
        QFETCH(QString, key);
        QFETCH(Probe, probe);
        apply(QStringLiteral("Empty"));
        QCOMPARE(probe(), QLatin1Char('#') + key);
    }

    // The language file is read once per choice of language: a change on disk is seen only when
    // the language is chosen (applied) again.
    void languageFileReadOncePerChoice()
    {
        apply(QStringLiteral("Fixture"));
        QCOMPARE(langText(QStringLiteral("13002")), QStringLiteral("T13002"));
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("Fixture.lng"),
                                    QStringLiteral("Fixture"), QStringLiteral("13002=changed"));
        QCOMPARE(langText(QStringLiteral("13002")), QStringLiteral("T13002"));
        QVERIFY(fOptions->bApplyClick());
        QCOMPARE(langText(QStringLiteral("13002")), QStringLiteral("changed"));
        QStringList terms;
        for (const Row &row : table())
            terms.append(row.key + QStringLiteral("=T") + row.key);
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("Fixture.lng"),
                                    QStringLiteral("Fixture"), terms.join(QLatin1Char('\n')));
        m_language.clear();
    }

    // Qt's own texts follow the language applied: the standard menu of a note's text, all of it
    // in one script, the font dialog and its colour dialog. A language file that names no
    // language of Qt's translations has Qt's built-in English again.
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("paste");
        QTest::addColumn<int>("script"); // of every letter of the menu
        QTest::addColumn<QString>("fontTitle");
        QTest::addColumn<QString>("colorTitle");
        QTest::newRow("Russian") << "Русский"
                                 << "Копировать"
                                 << "Вставить" << int(QChar::Script_Cyrillic) << "Выбор шрифта"
                                 << "Выбор цвета";
        QTest::newRow("German") << "Deutsch"
                                << "Kopieren"
                                << "Einfügen" << int(QChar::Script_Latin) << "Schriftart auswählen"
                                << "Farbauswahl";
        QTest::newRow("Dutch") << "Nederlands"
                               << "Kopiëren"
                               << "Plakken" << int(QChar::Script_Latin) << "Lettertype selecteren"
                               << "Kleur selecteren";
        QTest::newRow("none named") << "Fixture"
                                    << "Copy"
                                    << "Paste" << int(QChar::Script_Latin) << "Select Font"
                                    << "Select Color";
    }
    void qtTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, copy);
        QFETCH(QString, paste);
        QFETCH(int, script);
        QFETCH(QString, fontTitle);
        QFETCH(QString, colorTitle);
        apply(language);

        TfSObject *note = nullptr;
        for (TfSObject *shown : Main->notes->listSObjects()) {
            if (!shown->isClosed())
                note = shown;
        }
        QVERIFY(note);
        TRichEdit *editor = note->sObject()->funcobj;
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                editor->viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(editor->viewport(), &click);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList items;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                items.append(action->text().section(QLatin1Char('\t'), 0, 0).remove('&'));
        }
        menu->close();
        QVERIFY2(items.contains(copy) && items.contains(paste), qPrintable(items.join(", ")));
        for (const QString &item : std::as_const(items)) {
            for (QChar c : item)
                QVERIFY2(!c.isLetter() || c.script() == script, qPrintable(item));
        }

        TfFontDialog *fontDialog = fOptions->FontDialog1;
        // Widgets hear of a new language from the event loop.
        QTRY_COMPARE(fontDialog->windowTitle(), fontTitle);
        QString shownColorTitle;
        m_boxes.next([&](QDialog &dialog) {
            shownColorTitle = dialog.windowTitle();
            dialog.reject();
        });
        fontDialog->bColor->click();
        QCOMPARE(shownColorTitle, colorTitle);
    }

    // ---- help ----

    void helpSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("help");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(960, 1050);
        QTest::newRow("1365 wide") << QSize(1365, 768) << QSize(682, 738);
    }
    void helpSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, help);
        Settings::setScreenSizeSource([screen] { return screen; });
        fHelp->FormCreate();
        Settings::setScreenSizeSource(nullptr);
        QCOMPARE(fHelp->size(), help);
    }

    // The help window shows the document of the language the dialog's box shows, applied or
    // not; without a chosen language, that of English, which the program then speaks.
    void helpFollowsTheLanguageBox_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("document");
        QTest::newRow("Fixture") << "Fixture"
                                 << "Fixture.hlp";
        QTest::newRow("Empty") << "Empty"
                               << "Empty.hlp";
        QTest::newRow("none chosen") << ""
                                     << "English.hlp";
    }
    void helpFollowsTheLanguageBox()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, document);
        QDir().mkpath(m_dir.filePath(QStringLiteral("help")));
        for (const char *name : {"Empty.hlp", "Fixture.hlp", "English.hlp"}) {
            QFile file(m_dir.filePath(QStringLiteral("help/")) + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("<html><body>") + name + "</body></html>");
        }
        apply(QStringLiteral("Fixture"));
        auto *box = ShellFixture::control<QComboBox>("cbLang");
        box->setCurrentIndex(box->findText(chosen));
        // Asked for from the settings dialog, the document is loaded when the help window
        // becomes the program's focused form.
        fOptions->show();
        fOptions->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fOptions));
        fHelp->showHelp();
        QVERIFY(QTest::qWaitForWindowActive(fHelp));
        QCOMPARE(fHelp->WebBrowser1->source().fileName(), document);
        QVERIFY(fHelp->WebBrowser1->toPlainText().contains(document));
        fHelp->hide();
        fOptions->hide();
        apply(QStringLiteral("Fixture"));
        box->setCurrentIndex(box->findText(QStringLiteral("Fixture")));
    }

    // Keys in the help window, where the document has the keyboard: Escape closes it, F1 keeps
    // it open.
    void helpKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("open");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("F1") << int(Qt::Key_F1) << true;
    }
    void helpKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, open);
        fHelp->showHelp();
        QVERIFY(QTest::qWaitForWindowActive(fHelp));
        fHelp->WebBrowser1->setFocus();
        QTest::keyClick(fHelp->WebBrowser1, Qt::Key(key));
        QCOMPARE(fHelp->isVisible(), open);
        fHelp->hide();
    }

    // ---- about ----

    // The two links are shown as links and go to the desktop's shell.
    void aboutLinks()
    {
        auto &shell = static_cast<FakeShell &>(Main->shell());
        shell.opened.clear();
        fAbout->show();
        QVERIFY(QTest::qWaitForWindowExposed(fAbout));
        for (QLabel *link : {fAbout->Label6, fAbout->Label8}) {
            QTextDocument shown;
            shown.setHtml(link->text());
            const QString caption = shown.toPlainText();
            QVERIFY(link->text().contains(QStringLiteral("<a href")));
            const QPoint onText(link->fontMetrics().horizontalAdvance(caption) / 2,
                                link->height() / 2);
            QTest::mouseClick(link, Qt::LeftButton, {}, onText);
            QCOMPARE(shell.opened.size(), link == fAbout->Label6 ? 1 : 2);
            QCOMPARE(shell.opened.last().toString(),
                     link == fAbout->Label6 ? caption : QStringLiteral("mailto:") + caption);
        }
        QCOMPARE(shell.opened.first().scheme(), QStringLiteral("https"));
        fAbout->hide();
    }

    // The tray's about item shows the box modally, centred in the work area as the program's
    // other dialogs are; its button closes it.
    void aboutIsCentred()
    {
        fAbout->move(0, 0);
        QRect shown;
        bool closedByButton = false;
        m_boxes.next([&](QDialog &box) {
            QCOMPARE(&box, static_cast<QDialog *>(fAbout));
            QCOMPARE(QApplication::activeModalWidget(), fAbout);
            shown = fAbout->frameGeometry();
            QTest::mouseClick(fAbout->findChild<QPushButton *>(QStringLiteral("Button1")),
                              Qt::LeftButton);
            closedByButton = fAbout->isHidden();
        });
        Main->mnuAbout->trigger();
        QVERIFY2(m_boxes.missing() == 0, "the about box never showed");
        QVERIFY(closedByButton);
        QRect centred(QPoint(), shown.size());
        centred.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        QCOMPARE(shown.topLeft(), centred.topLeft());
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
