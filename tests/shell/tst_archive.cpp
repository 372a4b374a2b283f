/*
 * Drives the archive window of a running shell through its list of archived notes: search and its
 * result line, sorting by column titles, title order per language, reading again on activation, a
 * database held by another connection, a selection that is kept, the auto-close timer, keys, tab
 * order, hints and the list model itself. initTestCase writes two extra language files and starts
 * the shell once. Before every test, init resets the archive through ArchiveRows, and each test
 * stores its own notes with ArchiveRows::insert. A model checker created at start watches the
 * shared window's model for the whole run, and m_boxes answers and records every message box a
 * test expects.
 */
#include "ArchiveModel.h"
#include "BoxAnswers.h"
#include "IniFile.h"
#include "Lang.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfArchive.h"
#include "TfHelp.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "tst_archive_rows.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <SQLiteCpp/SQLiteCpp.h>

using ArchiveRows::Note;
using Columns = QList<int>;

namespace {

// Texts for the language files, as key=text lines; the expected strings below, such as "Nothing
// found", "Created" or "Clear the search", come from here.
const QString Terms = QStringLiteral(
    "2002=Note archive\n2003=in titles only\n2027=Find\n2030=Nothing found\n2031=Found\n"
    "2101=Created\n2102=Changed\n2103=Title\n12002=The archive\n12003=Delete for good\n"
    "12004=Restore\n12005=Search\n12006=Search text\n12007=Titles only\n12008=Help\n"
    "12013=Clear the search\n");

// Records the sort arrow of every header section the style is asked to draw.
class PaintedArrows : public QProxyStyle
{
public:
    // Mutable because drawControl is const; a section painted twice keeps the indicator from its
    // last paint.
    mutable QMap<int, QStyleOptionHeader::SortIndicator> arrows; // by logical section

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // Only header sections are recorded, but every element is still passed on to the base
        // style so that the header paints in full.
        if (element == CE_Header) {
            if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option))
                arrows.insert(header->section, header->sortIndicator);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The arrow the column titles paint on a section: what the person sees, not the sort order.
QStyleOptionHeader::SortIndicator paintedArrow(QHeaderView *titles, int section)
{
    // The style lives on this stack frame: grab() paints the header through it, and
    // setStyle(nullptr) hands the header back to the application style before this style is
    // destroyed. A section that was never painted reads as None.
    PaintedArrows style;
    titles->setStyle(&style);
    titles->grab();
    titles->setStyle(nullptr);
    return style.arrows.value(section, QStyleOptionHeader::None);
}

} // namespace

// The archive window's list: reading, search, sorting, activation, auto-close, keys and texts.
class TestArchive : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // m_dir receives the language files and m_config is the second folder startIn is given;
    // QTemporaryDir deletes both when the test object is destroyed.
    QTemporaryDir m_config;
    // A plain widget of the program that tests show to take activation away from the archive
    // window; init also hands it to resetArchive.
    QWidget m_elsewhere;
    // The message boxes take the answers queued with next() in order; boxes() and texts() report
    // the boxes that did appear.
    BoxAnswers m_boxes;

    static Settings &settings() { return Main->settings; }
    template<typename Control>
    static Control *control(const char *name)
    {
        // Looks up by object name among all descendants of the shared window, so a wrong name
        // gives null.
        return fArchive->findChild<Control *>(QLatin1String(name));
    }
    static QLineEdit *searchBox() { return control<QLineEdit>("edFind"); }
    static QString shownResult() { return control<QLabel>("lbResultCount")->text(); }

    // Types text into the search box as a person does (letters beyond Latin-1 arrive at once,
    // as from an input method).
    static void type(const QString &text)
    {
        // Focus goes to the box first so that key clicks reach it. Only text made wholly of
        // characters below 0x80 is typed key by key, so each key reaches the box as a key event;
        // "garden" is typed this way, while "КНИГА" is inserted in one step.
        searchBox()->setFocus();
        bool latin1 = true;
        for (QChar c : text)
            latin1 = latin1 && c.unicode() < 0x80;
        if (latin1)
            QTest::keyClicks(searchBox(), text);
        else
            searchBox()->insert(text);
    }

    // The notes the search tests look through, in the order they were stored.
    static void storeSearchNotes()
    {
        // Six notes, each stored as title then text, where QVariant() stores a null. The third
        // note has no text and the fourth has no title, so a search for "garden" lists "Garden"
        // and the untitled note, which shows an empty title.
        ArchiveRows::insert({QStringLiteral("Call O'Brien"), QStringLiteral("about the trip")});
        ArchiveRows::insert({QStringLiteral("книга"), QStringLiteral("прочитать до Пятницы")});
        ArchiveRows::insert({QStringLiteral("Garden"), QVariant()});
        ArchiveRows::insert({QVariant(), QStringLiteral("garden tools  list")});
        ArchiveRows::insert({QStringLiteral("abc"), QStringLiteral("50% off")});
        ArchiveRows::insert({QStringLiteral("Report"), QStringLiteral("figures in the text")});
    }

private slots:
    void initTestCase()
    {
        // Languages whose titles sort by their own rules; the tests run in English, which names
        // no language, unless they choose one.
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("German.lng"),
                                    QStringLiteral("Deutsch"), Terms, QStringLiteral("de"));
        // Like the German file, this one gives a locale code as its last argument; titleOrder
        // picks these languages by their names, Deutsch and Русский.
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("Russian.lng"),
                                    QStringLiteral("Русский"), Terms, QStringLiteral("ru"));
        // Starts the shell once for all tests. The checker created next has the test object as its
        // parent, so it checks fArchive's model until the whole run ends.
        ShellFixture::startIn(m_dir.path(), m_config.path(), Terms);
        // Every change of the window's list below runs under the model checker.
        new QAbstractItemModelTester(fArchive->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, this);
    }

    // Resets the archive before each test; search relies on it holding no archived note
    // beforehand, since it counts exactly six after storing six.
    void init() { ArchiveRows::resetArchive(m_elsewhere); }

    // ---- search ----

    void search_data()
    {
        // Search ignores case beyond ASCII and matches titles and texts unless onlyHeads is set.
        // "%" and "_" act as wildcards: "5%f" matches "50% off" as 5, then anything, then f, and
        // "a_c" matches "abc" through the single-character wildcard. Two blanks match only the
        // untitled note's "garden tools  list", which is listed as an empty title.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onlyHeads");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("apostrophe") << "O'Brien" << false << QStringList{"Call O'Brien"};
        QTest::newRow("statement text") << "'; drop table objects;--" << false << QStringList{};
        QTest::newRow("Cyrillic, other case") << "КНИГА" << false << QStringList{"книга"};
        QTest::newRow("Cyrillic text, other case") << "пятницы" << false << QStringList{"книга"};
        QTest::newRow("blanks") << "  " << false << QStringList{""};
        QTest::newRow("title or text, one of them null")
            << "garden" << false << QStringList{"Garden", ""};
        QTest::newRow("titles only") << "garden" << true << QStringList{"Garden"};
        QTest::newRow("text only, titles only") << "figures" << true << QStringList{};
        QTest::newRow("text only") << "figures" << false << QStringList{"Report"};
        QTest::newRow("percent keeps its meaning") << "5%f" << false << QStringList{"abc"};
        QTest::newRow("underscore keeps its meaning") << "a_c" << false << QStringList{"abc"};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, onlyHeads);
        QFETCH(QStringList, found);
        storeSearchNotes();
        // The checkbox is set before typing, so a search started by typing already sees it.
        control<QCheckBox>("cbOnlyHeads")->setChecked(onlyHeads);
        type(text);
        QTest::mouseClick(control<QToolButton>("bFind"), Qt::LeftButton);
        QCOMPARE(ArchiveRows::listedHeads(*fArchive), found);
        // The table is still there, with every note in it.
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects where arch=1")), 6);
    }

    void resultLine_data()
    {
        // findChoice is the rgFind setting: with 0 typing alone does not search, and with 1 it
        // does. So "zzz" typed under 0 leaves the line empty with all six listed, while "garden"
        // typed under 1 gives "  Found: 2".
        QTest::addColumn<int>("findChoice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressFind");
        QTest::addColumn<QString>("emptied"); // "", "by typing", "by the clear button"
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("listed");
        QTest::newRow("found") << 0 << "garden" << true << ""
                               << "  Found: 2" << 2;
        QTest::newRow("nothing found") << 0 << "zzz" << true << ""
                                       << "  Nothing found" << 0;
        // Pressing Find on an empty box lists everything and shows no count.
        QTest::newRow("empty box") << 0 << "" << true << ""
                                   << "" << 6;
        QTest::newRow("typing without the button") << 0 << "zzz" << false << ""
                                                   << "" << 6;
        QTest::newRow("typing searches") << 1 << "garden" << false << ""
                                         << "  Found: 2" << 2;
        // Emptying the box under choice 1 is a search for nothing, which lists and counts all six;
        // the clear button under choice 0 blanks the line instead.
        QTest::newRow("typing, box emptied") << 1 << "garden" << false << "by typing"
                                             << "  Found: 6" << 6;
        QTest::newRow("cleared after a search") << 0 << "garden" << true << "by the clear button"
                                                << "" << 6;
        QTest::newRow("cleared, typing searches") << 1 << "garden" << false << "by the clear button"
                                                  << "  Found: 6" << 6;
    }
    void resultLine()
    {
        QFETCH(int, findChoice);
        QFETCH(QString, typed);
        QFETCH(bool, pressFind);
        QFETCH(QString, emptied);
        QFETCH(QString, line);
        QFETCH(int, listed);
        storeSearchNotes();
        // Reads the list again, so the six new notes are listed before the setting changes or
        // anything is typed.
        fArchive->reSQL();
        settings().set(SettingKey::rgFind, findChoice);
        type(typed);
        if (pressFind)
            QTest::mouseClick(control<QToolButton>("bFind"), Qt::LeftButton);
        if (emptied == QLatin1String("by typing")) {
            // One Backspace per typed character empties the box key by key, each key a separate
            // change of text.
            for (int i = 0; i < typed.size(); ++i)
                QTest::keyClick(searchBox(), Qt::Key_Backspace);
        } else if (emptied == QLatin1String("by the clear button")) {
            QTest::mouseClick(control<QToolButton>("bClearResult"), Qt::LeftButton);
            QVERIFY(searchBox()->text().isEmpty());
        }
        QCOMPARE(shownResult(), line);
        QCOMPARE(fArchive->model()->rowCount(), listed);
        // A search that finds nothing shows no note.
        QCOMPARE(fArchive->preview() != nullptr, listed > 0);
    }

    // ---- sorting ----

    void sorting_data()
    {
        // Each row clicks column titles in turn and then expects the listed titles and the
        // header's sort arrow. The first click on Changed, Title or Colour descends and the first
        // on Created ascends; each further click on the same column turns the order. With no
        // click, the list keeps the order in which the notes were stored, b, a, c, and shows no
        // arrow.
        QTest::addColumn<Columns>("clicks");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("arrowColumn"); // -1: no arrow
        QTest::addColumn<Qt::SortOrder>("arrow");
        using M = ArchiveModel;
        QTest::newRow("start") << Columns{} << QStringList{"b", "a", "c"} << -1
                               << Qt::DescendingOrder;
        // The changed dates are c 01.03.2024, b 02.01.2024 and a 30.12.2023, so descending gives
        // c, b, a.
        QTest::newRow("changed") << Columns{M::ChangedColumn} << QStringList{"c", "b", "a"}
                                 << int(M::ChangedColumn) << Qt::DescendingOrder;
        QTest::newRow("changed twice")
            << Columns{M::ChangedColumn, M::ChangedColumn} << QStringList{"a", "b", "c"}
            << int(M::ChangedColumn) << Qt::AscendingOrder;
        QTest::newRow("then the title")
            << Columns{M::ChangedColumn, M::ChangedColumn, M::HeadColumn}
            << QStringList{"c", "b", "a"} << int(M::HeadColumn) << Qt::DescendingOrder;
        // Ascending by creation gives c 15.06.2023, b 31.12.2023, a 01.01.2024. Sorted as the
        // shown day.month.year text, the order would be a, c, b, so the sort must use the real
        // dates.
        QTest::newRow("created, the first click ascends")
            << Columns{M::CreatedColumn} << QStringList{"c", "b", "a"} << int(M::CreatedColumn)
            << Qt::AscendingOrder;
        QTest::newRow("created twice")
            << Columns{M::CreatedColumn, M::CreatedColumn} << QStringList{"a", "b", "c"}
            << int(M::CreatedColumn) << Qt::DescendingOrder;
        // The colour numbers are b 1, a 2 and c 3, so descending gives c, a, b.
        QTest::newRow("colour") << Columns{M::ColorColumn} << QStringList{"c", "a", "b"}
                                << int(M::ColorColumn) << Qt::DescendingOrder;
    }
    void sorting()
    {
        QFETCH(Columns, clicks);
        QFETCH(QStringList, order);
        QFETCH(int, arrowColumn);
        QFETCH(Qt::SortOrder, arrow);
        // Dates on both sides of a year's end, shown as day.month.year.
        ArchiveRows::insert({QStringLiteral("b"), QVariant(), 1,
                             QStringLiteral("2023-12-31 23:59:00"),
                             QStringLiteral("2024-01-02 08:00:00")});
        // The third value is the colour number, followed by the created and changed times.
        ArchiveRows::insert({QStringLiteral("a"), QVariant(), 2,
                             QStringLiteral("2024-01-01 00:01:00"),
                             QStringLiteral("2023-12-30 12:00:00")});
        ArchiveRows::insert({QStringLiteral("c"), QVariant(), 3,
                             QStringLiteral("2023-06-15 10:00:00"),
                             QStringLiteral("2024-03-01 09:00:00")});
        // A window of its own: the order lasts as long as the window.
        TfArchive archive(Main->settings, *Main->notes);
        ArchiveRows::showActive(&archive);
        QHeaderView *titles = archive.grid()->horizontalHeader();
        for (int column : std::as_const(clicks)) {
            // Each click lands in the middle of its section, taken in viewport coordinates so that
            // the header's scrolling and section order are allowed for.
            const QPoint middle(titles->sectionViewportPosition(column) +
                                    titles->sectionSize(column) / 2,
                                titles->height() / 2);
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, middle);
        }
        QCOMPARE(ArchiveRows::listedHeads(archive), order);
        // The arrow is shown only once a title has been clicked.
        QCOMPARE(titles->isSortIndicatorShown(), arrowColumn >= 0);
        if (arrowColumn >= 0) {
            QCOMPARE(titles->sortIndicatorSection(), arrowColumn);
            // The header's own order and the arrow it paints are separate values, so both are
            // checked.
            QCOMPARE(titles->sortIndicatorOrder(), arrow);
            // The arrow points down while the list descends.
            QCOMPARE(paintedArrow(titles, arrowColumn), arrow == Qt::DescendingOrder
                                                            ? QStyleOptionHeader::SortDown
                                                            : QStyleOptionHeader::SortUp);
        } else {
            // With no sort chosen, not even the title section paints an arrow.
            QCOMPARE(paintedArrow(titles, ArchiveModel::HeadColumn), QStyleOptionHeader::None);
        }
        // The order survives hiding and showing.
        archive.hide();
        // The list may be filled again after the window comes back, so the compare retries until
        // it holds.
        ArchiveRows::showActive(&archive);
        QTRY_COMPARE(ArchiveRows::listedHeads(archive), order);
    }

    // The title column orders without regard to case, in every script, both ways, by the rules
    // of the interface language when its file names one.
    void titleOrder_data()
    {
        // One click descends and two ascend, and case is ignored before anything else. Among
        // titles that differ only in case, capitals come first when ascending: NOTE, Note, note.
        // In the Deseret row, both long letters fold to one letter, so a and b decide between
        // those two, and the Latin c sorts before both.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<int>("clicks"); // the first click descends, the second ascends
        QTest::addColumn<QStringList>("order");
        const QStringList latin{"apple", "Zebra", "banana"};
        const QStringList cyrillic{"яблоко", "Арбуз", "банан"};
        const QStringList greek{"Ωμέγα", "αλφα", "Βήτα"};
        // Letters beyond the first plane: DESERET CAPITAL LONG I against its small letter.
        const QStringList deseret{"\U00010428b", "\U00010400a", "c"};
        QTest::newRow("Latin, ascending")
            << "English" << latin << 2 << QStringList{"apple", "banana", "Zebra"};
        QTest::newRow("Latin, descending")
            << "English" << latin << 1 << QStringList{"Zebra", "banana", "apple"};
        QTest::newRow("Cyrillic, ascending")
            << "English" << cyrillic << 2 << QStringList{"Арбуз", "банан", "яблоко"};
        QTest::newRow("Cyrillic, descending")
            << "English" << cyrillic << 1 << QStringList{"яблоко", "банан", "Арбуз"};
        QTest::newRow("Cyrillic, capitals last")
            << "English" << QStringList{"Яблоко", "арбуз", "Банан"} << 2
            << QStringList{"арбуз", "Банан", "Яблоко"};
        QTest::newRow("Greek, ascending")
            << "English" << greek << 2 << QStringList{"αλφα", "Βήτα", "Ωμέγα"};
        QTest::newRow("beyond the first plane")
            << "English" << deseret << 2 << QStringList{"c", "\U00010400a", "\U00010428b"};
        QTest::newRow("case alone differs, ascending")
            << "English" << QStringList{"note", "Note", "NOTE"} << 2
            << QStringList{"NOTE", "Note", "note"};
        QTest::newRow("case alone differs, descending")
            << "English" << QStringList{"Note", "note", "NOTE"} << 1
            << QStringList{"note", "Note", "NOTE"};
        // German orders Ä with A, so Ärger lands between apfel and Ofen rather than after Zebra.
        QTest::newRow("German, umlauts among their letters")
            << "Deutsch" << QStringList{"Zebra", "Ärger", "apfel", "Ofen"} << 2
            << QStringList{"apfel", "Ärger", "Ofen", "Zebra"};
        // Russian treats ё as е, so ёлка precedes ель because л precedes ь, and the Cyrillic
        // titles precede the Latin Zebra.
        QTest::newRow("Russian, ё among е")
            << "Русский" << QStringList{"Яблоко", "ель", "ёлка", "Zebra"} << 2
            << QStringList{"ёлка", "ель", "Яблоко", "Zebra"};
    }
    void titleOrder()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, heads);
        QFETCH(int, clicks);
        QFETCH(QStringList, order);
        // A new language takes effect through getCaptions; the guard brings English back even when
        // a compare below fails and leaves the test early.
        settings().setParamByName(QStringLiteral("cbLang"), language);
        Main->getCaptions();
        const auto english = qScopeGuard([] {
            settings().setParamByName(QStringLiteral("cbLang"), QStringLiteral("English"));
            Main->getCaptions();
        });
        for (const QString &head : std::as_const(heads))
            ArchiveRows::insert({head, QVariant()});
        TfArchive archive(Main->settings, *Main->notes);
        ArchiveRows::showActive(&archive);
        for (int click = 0; click < clicks; ++click)
            archive.JvDBGrid1TitleClick(ArchiveModel::HeadColumn);
        QCOMPARE(ArchiveRows::listedHeads(archive), order);
        QHeaderView *titles = archive.grid()->horizontalHeader();
        QCOMPARE(titles->sortIndicatorSection(), int(ArchiveModel::HeadColumn));
        QCOMPARE(titles->sortIndicatorOrder(),
                 clicks == 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // A search over the sorted list finds by the same rule and keeps the order.
        archive.findChild<QLineEdit *>(QStringLiteral("edFind"))->setText(order.at(0).toUpper());
        // In the German row, for example, "APFEL" is searched for and apfel must head the list.
        archive.bFindClick();
        QCOMPARE(ArchiveRows::listedHeads(archive).value(0), order.at(0));
    }

    // ---- activation ----

    void showingReadsTheListAndPreviewsTheFirstNote()
    {
        const int first = ArchiveRows::insert({QStringLiteral("first"), QStringLiteral("one")});
        ArchiveRows::insert({QStringLiteral("second"), QStringLiteral("two")});
        // The main menu's archive action opens the window; the rows arrive after activation, hence
        // the retrying compare.
        Main->mnuMainArh->trigger();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(fArchive->model()->rowCount(), 2);
        QVERIFY(fArchive->preview());
        // The preview holds the first stored note, identified by the id that insert returned.
        QCOMPARE(fArchive->preview()->id(), first);
        // The note previewed is the one selected.
        QCOMPARE(fArchive->grid()->selectionModel()->selectedRows(),
                 QModelIndexList{fArchive->model()->index(0, 0)});
        QTRY_COMPARE(QApplication::focusWidget(), searchBox());
    }

    void activationRepeatsTheLastSearch()
    {
        storeSearchNotes();
        type(QStringLiteral("garden"));
        fArchive->bFindClick();
        // Edited, but not searched for.
        searchBox()->setText(QStringLiteral("zzz"));
        ArchiveRows::insert({QStringLiteral("more garden"), QVariant()});
        // Activation repeats the search that last ran, not the box's text: the new "more garden"
        // is found, and "zzz" stays in the box untouched.
        fArchive->showArchive();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(ArchiveRows::listedHeads(*fArchive),
                     QStringList({"Garden", "", "more garden"}));
        QCOMPARE(searchBox()->text(), QStringLiteral("zzz"));
    }

    // Coming back from another program is no activation of the window; coming from another window
    // of the program is.
    void activationFromAnotherWindowOnly()
    {
        ArchiveRows::insert({QStringLiteral("first"), QVariant()});
        fArchive->showArchive();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(fArchive->model()->rowCount(), 1);

        // A window that is no widget of the program stands for another program.
        QWindow otherProgram;
        otherProgram.resize(100, 100);
        otherProgram.show();
        otherProgram.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &otherProgram);
        // A note stored while the other program has the focus must not be listed after coming
        // back, since that return reads nothing.
        ArchiveRows::insert({QStringLiteral("second"), QVariant()});
        fArchive->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        // Lets any queued reading run before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(fArchive->model()->rowCount(), 1);
        otherProgram.hide();

        QWidget programWindow;
        programWindow.resize(100, 100);
        // Coming back from a widget of the program does read again, so the second note appears.
        ArchiveRows::showActive(&programWindow);
        fArchive->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(fArchive->model()->rowCount(), 2);
    }

    // With the file held by another program, the list cannot be read: one box says so, in the
    // person's words. Going back from the box to the window is no new visit, so the read and its
    // box do not come again; the window stays usable and closes.
    void lockedFileGivesOneBox()
    {
        ArchiveRows::insert({QStringLiteral("first"), QVariant()});
        // A second connection to the same database file takes an exclusive lock, so the window's
        // read fails.
        SQLite::Database other(pDB->base.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("begin exclusive");
        bool locked = true;
        auto unlock = [&] {
            // std::exchange makes the rollback happen once, whichever comes first: the third box
            // or the end of the test.
            if (std::exchange(locked, false))
                other.exec("rollback");
        };
        const auto noWait = boundedWait(0);
        for (int count = 1; count <= 3; ++count) {
            // Three answers are queued although one box is expected, so any extra boxes are
            // answered rather than left open, and the count below catches them.
            m_boxes.next([&, count](QDialog &box) {
                // A box that keeps coming back ends with the lock, so that the test goes on.
                if (count == 3)
                    unlock();
                BoxAnswers::pressButton(box, 0);
            });
        }
        fArchive->showArchive();
        QTRY_COMPARE(m_boxes.boxes().size(), 1);
        QTRY_VERIFY(fArchive->isActiveWindow());
        // Ten turns of the event loop give any repeated read and box time to appear before the
        // boxes are counted.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        const QStringList boxes = m_boxes.texts();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QDir::toNativeSeparators(pDB->base)) &&
                     boxes.first().contains(QStringLiteral("another program is using the file")),
                 qPrintable(boxes.first()));
        // The database's own wording, with "locked", must not reach the person.
        QVERIFY(!boxes.first().contains(QStringLiteral("locked")));

        unlock();
        // With the lock gone, a search reads again and the window closes normally.
        fArchive->bFindClick();
        QCOMPARE(fArchive->model()->rowCount(), 1);
        QVERIFY(fArchive->close());
        QVERIFY(!fArchive->isVisible());
    }

    // A list that could not be read leaves no count of an earlier one beside it. It is read again
    // at the window's next activation, also when the focus comes back from another program;
    // going back from the box that said why is none.
    void failedReadingIsReadAgainAtTheNextActivation()
    {
        storeSearchNotes();
        fArchive->showArchive();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        type(QStringLiteral("garden"));
        QTest::keyClick(searchBox(), Qt::Key_Return);
        // Return in the search box starts the search, and the count shows.
        QCOMPARE(shownResult(), QStringLiteral("  Found: 2"));

        SQLite::Database other(pDB->base.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("begin exclusive");
        {
            // The wait guard and the queued answer cover only this search, whose read fails on the
            // lock.
            const auto noWait = boundedWait(0);
            m_boxes.next(BoxAnswers::press(0));
            QTest::keyClick(searchBox(), Qt::Key_Return);
        }
        QCOMPARE(m_boxes.boxes().size(), 1);
        QCOMPARE(fArchive->model()->rowCount(), 0);
        // The failed read empties both the list and the result line rather than keeping "  Found:
        // 2".
        QCOMPARE(shownResult(), QString());
        QTRY_VERIFY(fArchive->isActiveWindow());
        // A window manager may activate the window twice on the way back from the box.
        QEvent again(QEvent::WindowActivate);
        QApplication::sendEvent(fArchive, &again);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        // The extra activation must not read again, so the box count stays at one.
        QCOMPARE(m_boxes.boxes().size(), 1);
        other.exec("rollback");

        // A window that is no widget of the program stands for another program.
        QWindow otherProgram;
        otherProgram.resize(100, 100);
        otherProgram.show();
        otherProgram.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &otherProgram);
        // Unlike after a good read, coming back from another program now reads again, repeating
        // the last search, garden, together with its count.
        fArchive->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(ArchiveRows::listedHeads(*fArchive), QStringList({"Garden", ""}));
        QCOMPARE(shownResult(), QStringLiteral("  Found: 2"));
        QCOMPARE(m_boxes.boxes().size(), 1);
    }

    // The notes picked stay picked, and the one previewed stays previewed, when the list is read
    // again while they are listed: coming back from another window of the program, a sort, a
    // search that finds them. A search that does not find them selects its first note; the next
    // opening of the window starts from the first note.
    void selectionSurvivesReadingTheListAgain()
    {
        QList<int> ids;
        for (const char *head : {"alpha", "beta", "gamma", "delta"})
            ids.append(ArchiveRows::insert({QLatin1String(head), QVariant()}));
        fArchive->showArchive();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(fArchive->model()->rowCount(), 4);
        QTableView *grid = fArchive->grid();
        // Titles of the selected rows, sorted so that the comparison ignores selection order.
        auto picked = [grid] {
            QStringList heads;
            for (const QModelIndex &row : grid->selectionModel()->selectedRows())
                heads.append(row.siblingAtColumn(ArchiveModel::HeadColumn).data().toString());
            heads.sort();
            return heads;
        };
        // Id of the previewed note, or 0 when there is no preview.
        auto previewed = [] { return fArchive->preview() ? fArchive->preview()->id() : 0; };
        // beta becomes current and selected, then delta is added to the selection; the preview
        // follows the current row.
        grid->selectionModel()->setCurrentIndex(fArchive->model()->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        grid->selectionModel()->select(fArchive->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(picked(), QStringList({"beta", "delta"}));
        QCOMPARE(previewed(), ids.at(1));

        // Leaving for m_elsewhere and coming back reads the list again.
        ArchiveRows::showActive(&m_elsewhere);
        ArchiveRows::showActive(fArchive);
        QCOMPARE(picked(), QStringList({"beta", "delta"}));
        QCOMPARE(previewed(), ids.at(1));

        fArchive->JvDBGrid1TitleClick(ArchiveModel::HeadColumn);
        // One title click descends, which moves beta from row 1 to row 2; the current index moves
        // with it.
        QCOMPARE(ArchiveRows::listedHeads(*fArchive),
                 QStringList({"gamma", "delta", "beta", "alpha"}));
        QCOMPARE(picked(), QStringList({"beta", "delta"}));
        QCOMPARE(grid->currentIndex().row(), 2);
        QCOMPARE(previewed(), ids.at(1));

        searchBox()->setText(QStringLiteral("ta"));
        fArchive->bFindClick();
        // "ta" matches delta and beta, listed in the descending order that is still in force, and
        // both stay picked.
        QCOMPARE(ArchiveRows::listedHeads(*fArchive), QStringList({"delta", "beta"}));
        QCOMPARE(picked(), QStringList({"beta", "delta"}));
        QCOMPARE(previewed(), ids.at(1));

        searchBox()->setText(QStringLiteral("amm"));
        fArchive->bFindClick();
        // "amm" finds only gamma; with neither picked note listed, the first note found is
        // selected and previewed.
        QCOMPARE(picked(), QStringList({"gamma"}));
        QCOMPARE(previewed(), ids.at(2));

        // After clearing, the list descends again with gamma first, and the reopened window starts
        // on it.
        fArchive->bClearResultClick();
        fArchive->close();
        fArchive->showArchive();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(picked(), QStringList({"gamma"}));
        fArchive->close();
        // A title click while the window is closed turns the order to ascending, so the next
        // opening starts on alpha.
        fArchive->JvDBGrid1TitleClick(ArchiveModel::HeadColumn);
        fArchive->showArchive();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(picked(), QStringList({"alpha"}));
        QCOMPARE(previewed(), ids.at(0));
    }

    // ---- auto-close ----

    void autoClose_data()
    {
        // archiveChoice is the rgArchive setting: with 0 the window closes when the timer fires
        // after the focus went elsewhere, and with 1 it never closes.
        QTest::addColumn<int>("archiveChoice");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("after losing the focus") << 0 << false;
        QTest::newRow("never") << 1 << true;
    }
    void autoClose()
    {
        QFETCH(int, archiveChoice);
        QFETCH(bool, staysOpen);
        settings().set(SettingKey::rgArchive, archiveChoice);
        ArchiveRows::showActive(fArchive);
        // The ten-second count runs only while the window is inactive.
        QVERIFY(!fArchive->Timer1->isActive());
        QCOMPARE(fArchive->Timer1->interval(), 10000);
        QWidget other;
        other.resize(100, 100);
        ArchiveRows::showActive(&other);
        QTRY_VERIFY(fArchive->Timer1->isActive());
        // The timer's handler is called by hand instead of waiting ten seconds.
        fArchive->Timer1Timer();
        QCOMPARE(fArchive->isVisible(), staysOpen);
        if (staysOpen) {
            // Coming back stops the count.
            ArchiveRows::showActive(fArchive);
            QTRY_VERIFY(!fArchive->Timer1->isActive());
        }
    }

    // ---- keys and texts ----

    void keys_data()
    {
        // Escape closes the window; F1 shows the help and leaves the window open.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("archiveShown");
        QTest::addColumn<bool>("helpShown");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false;
        QTest::newRow("F1") << int(Qt::Key_F1) << true << true;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, archiveShown);
        QFETCH(bool, helpShown);
        // Help is hidden before and after each row, so one row's state does not reach the next.
        fHelp->hide();
        ArchiveRows::showActive(fArchive);
        QTest::keyClick(searchBox(), Qt::Key(key));
        QCOMPARE(fArchive->isVisible(), archiveShown);
        QCOMPARE(fHelp->isVisible(), helpShown);
        fHelp->hide();
    }

    // Tab and Shift+Tab go from control to control in the order they stand, the grid included,
    // and leave the grid at once (no moving from cell to cell inside it).
    void tabOrder_data() { ShellFixture::addTabDirections(); }
    void tabOrder()
    {
        QFETCH(bool, backwards);
        for (const char *head : {"first", "second"})
            ArchiveRows::insert({QLatin1String(head), QLatin1String(head)});
        ArchiveRows::showActive(fArchive);
        QTRY_COMPARE(fArchive->model()->rowCount(), 2);
        // Forward from the grid, the focus goes round to edFind and on to the grid again;
        // backwards, it goes from bHelp down to edFind and then to the grid.
        QStringList order{"edFind",   "bFind",   "bClearResult", "cbOnlyHeads",
                          "bRestore", "bDelete", "bHelp",        "JvDBGrid1"};
        if (backwards) {
            order.removeLast();
            std::reverse(order.begin(), order.end());
            order.append(QStringLiteral("JvDBGrid1"));
        }
        fArchive->grid()->setFocus();
        // The preview's own controls are the preview's business.
        QStringList visited = ShellFixture::tabStops(
            20, backwards, [](QWidget *focused) { return focused->objectName(); });
        visited.removeIf([&order](const QString &name) { return !order.contains(name); });
        // Only the first order.size() filtered names are compared, so further rounds of tabbing do
        // not matter.
        QCOMPARE(visited.mid(0, order.size()), order);
        // Passing through the grid leaves its current row on the first note.
        QCOMPARE(fArchive->grid()->currentIndex().row(), 0);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("named"); // picture only: its hint is also its name
        // The hints come from Terms: 12003 for bDelete, 12004 bRestore, 12005 bFind, 12006 edFind,
        // 12007 cbOnlyHeads, 12008 bHelp and 12013 bClearResult.
        QTest::newRow("bDelete") << "bDelete"
                                 << "Delete for good" << true;
        QTest::newRow("bRestore") << "bRestore"
                                  << "Restore" << true;
        QTest::newRow("bFind") << "bFind"
                               << "Search" << true;
        QTest::newRow("edFind") << "edFind"
                                << "Search text" << false;
        QTest::newRow("cbOnlyHeads") << "cbOnlyHeads"
                                     << "Titles only" << false;
        QTest::newRow("bHelp") << "bHelp"
                               << "Help" << true;
        QTest::newRow("bClearResult") << "bClearResult"
                                      << "Clear the search" << true;
    }
    void texts()
    {
        QFETCH(QString, control);
        QFETCH(QString, hint);
        QFETCH(bool, named);
        QWidget *widget = fArchive->findChild<QWidget *>(control);
        QVERIFY(widget);
        QCOMPARE(widget->toolTip(), hint);
        // Controls with visible text have no accessible name of their own.
        QCOMPARE(widget->accessibleName(), named ? hint : QString());
        QCOMPARE(fArchive->windowTitle(), QStringLiteral("Note archive"));
        QCOMPARE(fArchive->toolTip(), QStringLiteral("The archive"));
        QCOMPARE(this->control<QLabel>("lbFind")->text(), QStringLiteral("Find"));
        QCOMPARE(this->control<QCheckBox>("cbOnlyHeads")->text(), QStringLiteral("in titles only"));
        const ArchiveModel &model = *fArchive->model();
        QStringList titles;
        for (int column = 0; column < model.columnCount(); ++column)
            titles.append(model.headerData(column, Qt::Horizontal).toString());
        // The colour column has an empty title; the others come from keys 2101 to 2103.
        QCOMPARE(titles, QStringList({"", "Created", "Changed", "Title"}));
    }

    // A language file written when the clear-search hint shared key 12009 with the settings'
    // Apply button has no 12013: the hint is 12009's text; with neither, the key's mark.
    void clearSearchHintOfAnEarlierLanguageFile_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("hint");
        QTest::newRow("own key") << "12009=Apply\n12013=Clear"
                                 << "Clear";
        QTest::newRow("earlier key table") << "12009=Wipe the filter"
                                           << "Wipe the filter";
        QTest::newRow("neither") << "12008=Help"
                                 << "#12013";
    }
    void clearSearchHintOfAnEarlierLanguageFile()
    {
        QFETCH(QString, terms);
        QFETCH(QString, hint);
        QTemporaryDir folder;
        ShellFixture::writeLanguage(folder.path(), QStringLiteral("Old.lng"), QStringLiteral("Old"),
                                    terms);
        // The global language file is swapped for the old one; the guard restores English and the
        // captions even if a compare fails.
        iniLang = std::make_unique<IniFile>(folder.filePath(QStringLiteral("lang/Old.lng")));
        const auto english = qScopeGuard([] {
            iniLang = std::make_unique<IniFile>(exePath + QStringLiteral("lang/English.lng"));
            fArchive->setCapts();
        });
        // setCapts reads the hints anew from whichever language file is loaded.
        fArchive->setCapts();
        QCOMPARE(control<QToolButton>("bClearResult")->toolTip(), hint);
        QCOMPARE(control<QToolButton>("bClearResult")->accessibleName(), hint);
    }

    // After the settings were applied, the result line speaks the new language.
    void resultLineInAnotherLanguage()
    {
        TfArchive unread(Main->settings, *Main->notes);
        unread.writeResultCount();
        QVERIFY(unread.findChild<QLabel *>(QStringLiteral("lbResultCount"))->text().isEmpty());

        type(QStringLiteral("zzz"));
        fArchive->bFindClick();
        QCOMPARE(shownResult(), QStringLiteral("  Nothing found"));
        // The text is changed directly in the loaded table; writeResultCount looks it up again on
        // each call, so the line shows the new words without reading the list.
        const QString before = langTexts.value(2030);
        langTexts[2030] = QStringLiteral("Nichts gefunden");
        fArchive->writeResultCount();
        QCOMPARE(shownResult(), QStringLiteral("  Nichts gefunden"));
        // The English text is put back for later tests.
        langTexts[2030] = before;
    }

    // ---- the list's model ----

    void model()
    {
        // blue has colour 1, a creation time and an empty change time; odd has no title and colour
        // 7; third has only a title.
        const int blue = ArchiveRows::insert({QStringLiteral("blue"), QVariant(), 1,
                                              QStringLiteral("2023-12-31 23:59:59"), QString()});
        const int odd = ArchiveRows::insert({QVariant(), QStringLiteral("text"), 7});
        const int third = ArchiveRows::insert({QStringLiteral("third"), QVariant()});
        ArchiveModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setHeaderData(ArchiveModel::HeadColumn, Qt::Horizontal, QStringLiteral("Title"));
        // The colour column refuses a header text, while the title column takes one.
        QVERIFY(
            !model.setHeaderData(ArchiveModel::ColorColumn, Qt::Horizontal, QStringLiteral("x")));
        // selectList names the columns the model reads, and ordering by nid_object keeps the rows
        // in storage order.
        const auto ds = pDB->QRY(QStringLiteral("select ") + ArchiveModel::selectList() +
                                 QStringLiteral(" from objects order by nid_object"));
        model.read(*ds);
        QCOMPARE(model.rowCount(), 3);
        auto cell = [&model](int row, int column, int role = Qt::DisplayRole) {
            return model.index(row, column).data(role);
        };
        // Times show as day.month.year, so 2023-12-31 23:59:59 becomes 31.12.2023, and an empty
        // time stays empty.
        QCOMPARE(cell(0, ArchiveModel::CreatedColumn).toString(), QStringLiteral("31.12.2023"));
        QCOMPARE(cell(0, ArchiveModel::ChangedColumn).toString(), QString());
        QCOMPARE(cell(0, ArchiveModel::HeadColumn).toString(), QStringLiteral("blue"));
        QCOMPARE(cell(1, ArchiveModel::ColorColumn, ArchiveModel::ColorNumberRole).toInt(), 7);
        QCOMPARE(cell(1, ArchiveModel::HeadColumn, ArchiveModel::IdRole).toInt(), odd);
        QCOMPARE(model.headerData(ArchiveModel::HeadColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Title"));
        // Ids come back in row order, not in the order asked: rows {2, 0} give blue, then third.
        QCOMPARE(model.noteIds({2, 0}), QList<int>({blue, third}));
        // Removing by id leaves odd alone at row 0.
        model.removeNotes({blue, third});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.noteId(0), odd);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestArchive)
#include "tst_archive.moc"
