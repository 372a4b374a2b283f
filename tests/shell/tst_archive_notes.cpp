#include "ArchiveModel.h"
#include "BoxAnswers.h"
#include "DamagedDb.h"
#include "Forms.h"
#include "NoteList.h"
#include "NoteRows.h"
#include "Settings.h"
#include "ShellFixture.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfArchive.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "tst_archive_rows.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

using ArchiveRows::Note;
using Rows = QList<int>;

namespace {

const QString Terms =
    QStringLiteral("2030=Nothing found\n2031=Found\n3001=Really delete?\n3003=Yes\n3004=No\n");

int count(const QString &sql, int id)
{
    return pDB->Int(sql, {id});
}

int noteRows(int id)
{
    return count(QStringLiteral("select count(*) from objects where nid_object=?"), id);
}

int pictureRows(int id)
{
    return count(QStringLiteral("select count(*) from pictures where nid_object=?"), id);
}

int arch(int id)
{
    return count(QStringLiteral("select arch from objects where nid_object=?"), id);
}

// Pages of the open database file damaged for as long as it lives; then the file is as it was.
// A new change counter makes the connection read its pages again each time.
class DamagedPage
{
public:
    DamagedPage(const QString &path, const QList<int> &pages)
        : m_path(path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        m_sound = file.readAll();
        for (int page : pages)
            DamagedDb::damagePage(path, page);
        DamagedDb::overwrite(path, 1, 24, "\x7f\x7f\x7f\x7f");
    }
    ~DamagedPage() { DamagedDb::overwrite(m_path, 1, 0, m_sound); }
    DamagedPage(const DamagedPage &) = delete;
    DamagedPage &operator=(const DamagedPage &) = delete;

private:
    QString m_path;
    QByteArray m_sound;
};

} // namespace

// What the archive window does with archived notes: shows one as a preview, restores the
// selected ones to the desktop, deletes them for good.
class TestArchiveNotes : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QWidget m_elsewhere;
    BoxAnswers m_boxes;

    static Settings &settings() { return Main->settings; }
    static NoteList &notes() { return *Main->notes; }
    template<typename Control>
    static Control *control(const char *name)
    {
        return fArchive->findChild<Control *>(QLatin1String(name));
    }

    // Opens the archive with the rows listed.
    static void openArchive(int rows)
    {
        fArchive->showArchive();
        QVERIFY(QTest::qWaitForWindowActive(fArchive));
        QTRY_COMPARE(fArchive->model()->rowCount(), rows);
    }

    // Selects rows as a person does: the first by a click, the others by Ctrl+click.
    static void selectRows(const Rows &rows)
    {
        QTableView *grid = fArchive->grid();
        Qt::KeyboardModifiers modifiers;
        for (int row : rows) {
            const QRect cell = grid->visualRect(fArchive->model()->index(row, 3));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
            modifiers = Qt::ControlModifier;
        }
        QCOMPARE(grid->selectionModel()->selectedRows().size(), rows.size());
    }

    // The open (not closed) windows of a note.
    static QList<TfSObject *> openWindows(int id)
    {
        QList<TfSObject *> windows;
        for (TfSObject *note : notes().listSObjects()) {
            if (note->id() == id && !note->isClosed())
                windows.append(note);
        }
        return windows;
    }

    // No window on the desktop is left with its saves suspended.
    static bool savesResumed()
    {
        for (const TfSObject *note : notes().listSObjects()) {
            if (note->savesSuspended())
                return false;
        }
        return true;
    }

    // The tags of the note entries at the top of the tray menu.
    static QList<int> trayTags(int entries)
    {
        QList<int> tags;
        for (QAction *action : Main->TrayPopupMenu->actions().mid(0, entries))
            tags.append(action->data().toInt());
        return tags;
    }

    // The notes of the tests of a damaged note, stored in this order: "Alpha" and "Beta" whole,
    // and between them "Gamma" (colour 3, with a picture), whose formatted text and plain text
    // take several pages each; with delta, after them "Delta", a note like Gamma. One page of each
    // long note's row is damaged: in the middle of its formatted text ("formatted text", which
    // takes the title stored after it too) or in the middle of its plain text ("plain text").
    // Gamma's key goes to gamma; Delta's is gamma + 2.
    std::unique_ptr<DamagedPage> damagedGamma(const QString &damage, int &gamma, bool delta = false)
    {
        const QString text =
            QStringLiteral("\r\n") + QStringLiteral("more text\r\n").repeated(2000);
        ArchiveRows::insert({QStringLiteral("Alpha"), QStringLiteral("Alpha garden")});
        gamma = ArchiveRows::insert({QStringLiteral("Gamma"), QStringLiteral("Gamma") + text, 3});
        ArchiveRows::addPicture(gamma);
        ArchiveRows::insert({QStringLiteral("Beta"), QStringLiteral("Beta")});
        if (delta)
            ArchiveRows::insert({QStringLiteral("Delta"), QStringLiteral("Delta") + text});
        const QString path = m_dir.filePath(QStringLiteral("tackly.mdb"));
        // The long notes' rows are the only ones with overflow pages: their chains, in order.
        const QList<int> pages = DamagedDb::overflowPages(path, QStringLiteral("objects"));
        const qsizetype length = pages.size() / (delta ? 2 : 1);
        if (length < 8)
            qFatal("a note takes only %d pages", int(length));
        QList<int> damaged;
        for (qsizetype start = 0; start < pages.size(); start += length) {
            damaged.append(
                pages.at(start + (damage == QLatin1String("formatted text") ? 1 : length - 2)));
        }
        return std::make_unique<DamagedPage>(path, damaged);
    }

private slots:
    void initTestCase()
    {
        ShellFixture::startIn(m_dir.path(), m_config.path(), Terms);
        // The archive's way to the repair ends the program: here it is only counted.
        QVERIFY(QObject::disconnect(fArchive, &TfArchive::damagedFile, Main,
                                    &TMain::repairDamagedFile));
    }

    void init()
    {
        ArchiveRows::resetArchive(m_elsewhere);
        settings().set(SettingKey::rgAutoClose, 1);
    }

    void cleanup() { QVERIFY(savesResumed()); }

    // ---- the preview ----

    void previewShowsTheNoteAndStoresNothing()
    {
        Note first{QStringLiteral("first line"), QStringLiteral("first line\r\nsecond")};
        first.pictureHeight = QVariant();
        const int withPicture = ArchiveRows::insert(first);
        ArchiveRows::addPicture(withPicture);
        const int other = ArchiveRows::insert({QStringLiteral("other"), QStringLiteral("other")});
        QFile file(m_dir.filePath(QStringLiteral("tackly.mdb")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        openArchive(2);
        TfSObject *preview = fArchive->preview();
        QVERIFY(preview);
        QCOMPARE(preview->id(), withPicture);
        QCOMPARE(
            preview->parentWidget(),
            fArchive->findChild<QWidget *>(QStringLiteral("Panel1"), Qt::FindDirectChildrenOnly));
        QVERIFY(preview->Panel1->isHidden());
        QVERIFY(preview->pnlBottom->isHidden());
        TRichEdit *editor = preview->sObject()->funcobj;
        QCOMPARE(editor->toPlainText(), QStringLiteral("first line\nsecond"));
        QTRY_VERIFY(preview->sObject()->form->pnScroller->isVisible());
        QCOMPARE(preview->sObject()->form->pnScroller->height(), 150);

        // Typing, another row and back, a larger window: the note's row stays as it was.
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("first line\nsecond"));
        selectRows({1});
        QCOMPARE(fArchive->preview()->id(), other);
        selectRows({0});
        QCOMPARE(fArchive->preview()->id(), withPicture);
        fArchive->resize(fArchive->width() + 200, fArchive->height() + 100);
        QTRY_COMPARE(fArchive->preview()->width(), fArchive->width() - fArchive->grid()->width());
        fArchive->close();
        QVERIFY(!fArchive->preview());
        QCoreApplication::processEvents();
        QVERIFY(TestDb::noteColumn(withPicture, "PictureHeight").isNull());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == before);
    }

    // A note the damaged file cannot give whole is previewed as far as it can be read, with no
    // message, and stays the selected row (to be restored or deleted, or the file repaired).
    void previewOfADamagedNote_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("shown");
        QTest::newRow("its picture") << "pictures"
                                     << "Damaged note";
        // Its formatted text is stored before the page lost.
        QTest::newRow("the end of its row") << "objects"
                                            << "Damaged note";
    }
    void previewOfADamagedNote()
    {
        // damaged: the table whose row of the note loses a page in the middle of its overflow
        // chain (the chain cannot be followed on from there)
        QFETCH(QString, damaged);
        QFETCH(QString, shown);
        ArchiveRows::insert({QStringLiteral("Sound"), QStringLiteral("Sound note")});
        // Only this note's row and picture are long enough for overflow pages.
        const QString longText =
            QStringLiteral("Damaged note") +
            QStringLiteral("\r\nmore text").repeated(damaged == "objects" ? 2000 : 1);
        const int note = ArchiveRows::insert({QStringLiteral("Damaged"), longText});
        QVERIFY(pDB->CMD(QStringLiteral("insert into pictures (nid_object, pictureType, fileName, "
                                        "picture) values (?, '.png', 'p.png', randomblob(30000))"),
                         {note}));
        const auto pages = pDB->QRY(QStringLiteral("select pageno from dbstat where name=? and "
                                                   "pagetype='overflow' order by path desc"),
                                    QString(), {damaged});
        pages->Next();
        const int page = pages->FieldByName(QStringLiteral("pageno")).AsInteger();
        // The file goes back as it was after the case; a new change counter makes the
        // connection read its pages again each time.
        QFile file(m_dir.filePath(QStringLiteral("tackly.mdb")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray sound = file.readAll();
        const auto restore = qScopeGuard([&] {
            fArchive->close();
            file.seek(0);
            file.write(sound);
            file.flush();
        });
        file.seek(qint64(page - 1) * 4096);
        file.write(QByteArray(4096, '\xa5'));
        file.seek(24);
        file.write("\x7f\x7f\x7f\x7f");
        file.flush();
        openArchive(2);
        selectRows({1});
        TfSObject *preview = fArchive->preview();
        QVERIFY(preview);
        QCOMPARE(preview->id(), note);
        QVERIFY(preview->sObject()->funcobj->toPlainText().startsWith(shown));
        QVERIFY(preview->sObject()->funcobj->isReadOnly());
        QVERIFY2(m_boxes.shown().isEmpty(), qPrintable(m_boxes.shown().join(QLatin1Char('|'))));
        QCoreApplication::processEvents();
        QCOMPARE(fArchive->grid()->selectionModel()->currentIndex().row(), 1);
        QCOMPARE(fArchive->grid()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(fArchive->preview(), preview);
    }

    // One note the damaged file does not give whole hides none of the others: it is listed,
    // marked, and previewed as far as it can be read; a search over the texts lists every note it
    // finds and that one, which it cannot look into. Nothing is asked, and the file is not
    // repaired for it.
    void damagedNoteIsListed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("delta");     // Delta is damaged too
        QTest::addColumn<QString>("search"); // in titles and texts; empty: none
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("result");      // the result line of a search
        QTest::addColumn<QStringList>("byTitle"); // all, sorted by title, descending
        QTest::addColumn<QString>("previewed");   // the start of Gamma's preview
        const QString unreadable = QStringLiteral("The text of this note cannot be read");
        const QStringList byTitle{"Beta", "Alpha", "Damaged note"};
        // clang-format off
        QTest::newRow("formatted text")
            << "formatted text" << false << ""
            << QStringList{"Alpha", "Damaged note", "Beta"} << "" << byTitle << unreadable;
        QTest::newRow("formatted text, search")
            << "formatted text" << false << "garden"
            << QStringList{"Alpha", "Damaged note"} << "  Found: 2" << byTitle << unreadable;
        QTest::newRow("formatted text, two notes")
            << "formatted text" << true << ""
            << QStringList{"Alpha", "Damaged note", "Beta", "Damaged note"} << ""
            << (byTitle + QStringList{"Damaged note"}) << unreadable;
        const QStringList wholeTitles{"Gamma", "Beta", "Alpha"};
        const QString formatted = QStringLiteral("Gamma\nmore text");
        QTest::newRow("plain text")
            << "plain text" << false << ""
            << QStringList{"Alpha", "Gamma", "Beta"} << "" << wholeTitles << formatted;
        QTest::newRow("plain text, search")
            << "plain text" << false << "garden"
            << QStringList{"Alpha", "Gamma"} << "  Found: 2" << wholeTitles << formatted;
        QTest::newRow("plain text, two notes, search")
            << "plain text" << true << "garden"
            << QStringList{"Alpha", "Gamma", "Delta"} << "  Found: 3" << QStringList{"Gamma", "Delta", "Beta", "Alpha"} << formatted;
        // clang-format on
    }
    void damagedNoteIsListed()
    {
        QFETCH(QString, damage);
        QFETCH(bool, delta);
        QFETCH(QString, search);
        QFETCH(QStringList, listed);
        QFETCH(QString, result);
        QFETCH(QStringList, byTitle);
        QFETCH(QString, previewed);
        QSignalSpy repairs(fArchive, &TfArchive::damagedFile);
        int gamma = 0;
        const auto damaged = damagedGamma(damage, gamma, delta);
        {
            // An archive of its own, so that the order of the others stays the first one.
            TfArchive sorted(settings(), notes());
            sorted.setCapts();
            sorted.JvDBGrid1TitleClick(ArchiveModel::HeadColumn);
            QCOMPARE(ArchiveRows::listedHeads(sorted), byTitle);
        }
        openArchive(int(byTitle.size()));
        if (!search.isEmpty()) {
            control<QLineEdit>("edFind")->setText(search);
            QTest::mouseClick(control<QToolButton>("bFind"), Qt::LeftButton);
            QCOMPARE(control<QLabel>("lbResultCount")->text(), result);
        }
        QCOMPARE(ArchiveRows::listedHeads(*fArchive), listed);
        // Marked: in italics, with a hint. The plain text is read only by a search.
        const QList<int> rows = fArchive->model()->rowsOf({gamma, gamma + 2});
        for (int at = 0; at < fArchive->model()->rowCount(); ++at) {
            const QModelIndex title = fArchive->model()->index(at, ArchiveModel::HeadColumn);
            const bool marked =
                rows.contains(at) && (damage == "formatted text" || !search.isEmpty());
            QCOMPARE(title.data(Qt::FontRole).value<QFont>().italic(), marked);
            QCOMPARE(title.data(Qt::ToolTipRole)
                         .toString()
                         .contains(QStringLiteral("This note cannot be read whole")),
                     marked);
        }
        selectRows({rows.first()});
        TfSObject *preview = fArchive->preview();
        QVERIFY(preview);
        QCOMPARE(preview->id(), gamma);
        QCOMPARE(preview->lbTag(), 3);
        // Its picture is stored apart from its row.
        QVERIFY(!preview->sObject()->form->pnScroller->isHidden());
        QVERIFY2(preview->sObject()->funcobj->toPlainText().startsWith(previewed),
                 qPrintable(preview->sObject()->funcobj->toPlainText().left(80)));
        QVERIFY2(m_boxes.shown().isEmpty(), qPrintable(m_boxes.shown().join(QLatin1Char('|'))));
        QCOMPARE(repairs.size(), 0);
    }

    // Restoring or deleting a note the damaged file does not give whole leads to the repair of
    // the file, and to no other message. The note selected above it is restored or deleted
    // first; the damaged one stays as it is.
    void damagedNoteLeadsToTheRepair_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("way"); // "Restore", "Delete" or "Ctrl+Delete"
        for (const char *damage : {"formatted text", "plain text"}) {
            for (const char *way : {"Restore", "Delete", "Ctrl+Delete"})
                QTest::addRow("%s, %s", damage, way) << damage << way;
        }
    }
    void damagedNoteLeadsToTheRepair()
    {
        QFETCH(QString, damage);
        QFETCH(QString, way);
        QSignalSpy repairs(fArchive, &TfArchive::damagedFile);
        int gamma = 0;
        const auto damaged = damagedGamma(damage, gamma);
        openArchive(3);
        selectRows({0, 1});
        const int listed = int(notes().listSObjects().size());
        if (way == QLatin1String("Ctrl+Delete")) {
            m_boxes.next(BoxAnswers::accept());
            fArchive->grid()->setFocus();
            QTest::keyClick(fArchive->grid(), Qt::Key_Delete, Qt::ControlModifier);
        } else {
            QTest::mouseClick(control<QToolButton>(way == "Restore" ? "bRestore" : "bDelete"),
                              Qt::LeftButton);
        }
        QCOMPARE(repairs.size(), 1);
        QCOMPARE(m_boxes.boxes().size(), way == QLatin1String("Ctrl+Delete") ? 1 : 0);
        const bool restore = way == QLatin1String("Restore");
        const int alpha = gamma - 1;
        QCOMPARE(noteRows(alpha), restore ? 1 : 0);
        QCOMPARE(openWindows(alpha).size(), restore ? 1 : 0);
        QCOMPARE(arch(gamma), 1);
        QCOMPARE(noteRows(gamma), 1);
        QCOMPARE(openWindows(gamma).size(), 0);
        QCOMPARE(notes().listSObjects().size(), listed + (restore ? 1 : 0));
    }

    // A search that cannot read the list at all leads to the repair, and leaves no note and no
    // count of an earlier list.
    void unreadableListLeadsToTheRepair()
    {
        QSignalSpy repairs(fArchive, &TfArchive::damagedFile);
        for (const char *head : {"first", "second"})
            ArchiveRows::insert({QLatin1String(head), QLatin1String(head)});
        openArchive(2);
        control<QLineEdit>("edFind")->setText(QStringLiteral("first"));
        QTest::mouseClick(control<QToolButton>("bFind"), Qt::LeftButton);
        QCOMPARE(control<QLabel>("lbResultCount")->text(), QStringLiteral("  Found: 1"));
        const QString path = m_dir.filePath(QStringLiteral("tackly.mdb"));
        // The notes' rows share one page, the table's only one.
        const DamagedPage damaged(path, {DamagedDb::rootPage(path, QStringLiteral("objects"))});
        QTest::mouseClick(control<QToolButton>("bFind"), Qt::LeftButton);
        QCOMPARE(repairs.size(), 1);
        QVERIFY2(m_boxes.shown().isEmpty(), qPrintable(m_boxes.shown().join(QLatin1Char('|'))));
        QCOMPARE(fArchive->model()->rowCount(), 0);
        QVERIFY(!fArchive->preview());
        QCOMPARE(control<QLabel>("lbResultCount")->text(), QString());
    }

    // Building the preview lets no other event run in between.
    void previewRunsNoOtherEvents()
    {
        ArchiveRows::insert({QStringLiteral("first"), QStringLiteral("text")});
        bool ranInside = false;
        QMetaObject::invokeMethod(
            this, [&ranInside] { ranInside = true; }, Qt::QueuedConnection);
        fArchive->FormActivate();
        QVERIFY(fArchive->preview());
        QVERIFY(!ranInside);
        QTRY_VERIFY(ranInside);
    }

    // ---- restore ----

    void restoreThree()
    {
        Note onTop{QStringLiteral("one"), QStringLiteral("one\r\nbody"), 2};
        onTop.tm = -1;
        onTop.pictureHeight = QVariant();
        const int first = ArchiveRows::insert(onTop);
        Note rolled{QStringLiteral("two"), QStringLiteral("two"), 3};
        rolled.geometry = QRect(400, 60, 260, 200);
        rolled.st = 0;
        rolled.pictureHeight = 90;
        const int second = ArchiveRows::insert(rolled);
        // A note that was on the desktop in this run, until it was archived.
        const int earlier = ArchiveRows::insert({QStringLiteral("three"), QStringLiteral("three")});
        pDB->CMD(QStringLiteral("update objects set arch=0 where nid_object=?"), {earlier});
        QPointer<TfSObject> oldWindow = notes().loadNote(*noteRow(earlier));
        oldWindow->FormClose();
        pDB->CMD(QStringLiteral("update objects set arch=1 where nid_object=?"), {earlier});
        const int staying = ArchiveRows::insert({QStringLiteral("four"), QStringLiteral("four")});

        openArchive(4);
        selectRows({0, 1, 2});
        QTest::mouseClick(control<QToolButton>("bRestore"), Qt::LeftButton);

        for (int id : {first, second, earlier})
            QCOMPARE(arch(id), 0);
        QCOMPARE(arch(staying), 1);
        // Nothing but arch is written back while the windows are built: the rows keep their
        // change dates, heads and an unstored strip height.
        for (int id : {first, second}) {
            const auto row = noteRow(id);
            QCOMPARE(row->FieldByName(QStringLiteral("dtChange")).AsString(),
                     QStringLiteral("2024-01-11 10:00:00"));
            QVERIFY(!row->FieldByName(QStringLiteral("head")).AsString().isEmpty());
        }
        QVERIFY(noteRow(first)->FieldByName(QStringLiteral("PictureHeight")).IsNull());
        // The list is read again: what was restored is no longer offered.
        QCOMPARE(ArchiveRows::listedHeads(*fArchive), QStringList{"four"});
        // The closed window of the note is gone, and with it all it held.
        QTRY_VERIFY(!oldWindow);
        QCOMPARE(notes().listSObjects().size(), 3);
        QList<TfSObject *> restored;
        for (int id : {first, second, earlier}) {
            const QList<TfSObject *> windows = openWindows(id);
            QCOMPARE(windows.size(), 1);
            restored.append(windows.first());
        }
        TfSObject *one = restored.at(0);
        TfSObject *two = restored.at(1);
        QCOMPARE(one->geometry(), QRect(40, 50, 300, 250));
        QCOMPARE(one->lbTag(), 2);
        QCOMPARE(one->topmost(), -1);
        QVERIFY(one->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(one->state(), -1);
        QCOMPARE(one->sObject()->form->pnScroller->height(), 150);
        QCOMPARE(two->pos(), QPoint(400, 60));
        QCOMPARE(two->size(), QSize(260, two->captionHeight()));
        QCOMPARE(two->h(), 200);
        QCOMPARE(two->lbTag(), 3);
        QCOMPARE(two->topmost(), 0);
        QVERIFY(!(two->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(two->state(), 0);
        QCOMPARE(two->lbCaption->text(), QStringLiteral("two"));
        QCOMPARE(two->sObject()->form->PictureHeight, 90);
        // The lowest of the rows has its entry on top of the tray menu.
        QCOMPARE(trayTags(3), QList<int>({restored.at(2)->Tag(), two->Tag(), one->Tag()}));
        for (TfSObject *note : std::as_const(restored))
            QVERIFY(note->isVisible());
    }

    // The delivered welcome note, archived and restored, comes back where it was left and leaves
    // the palette as it is.
    void restoredWelcomeNoteKeepsItsPlace()
    {
        const int id = ArchiveRows::insert({QStringLiteral("welcome"), QStringLiteral("welcome")});
        pDB->CMD(QStringLiteral("update objects set nid_typeobj=9999 where nid_object=?"), {id});
        settings().set(SettingKey::rgPalette, 0);
        openArchive(1);
        selectRows({0});
        fArchive->bRestoreClick();
        const QList<TfSObject *> windows = openWindows(id);
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->pos(), QPoint(40, 50));
        QCOMPARE(settings().choice(SettingKey::rgPalette), 0);
    }

    // A restored note takes the keyboard in its text, at the start of the text.
    void restoredNoteTakesTheKeyboard()
    {
        const int id = ArchiveRows::insert({QStringLiteral("note"), QStringLiteral("note")});
        pDB->CMD(QStringLiteral("update objects set ShortCuts=? where nid_object=?"),
                 {QStringLiteral("/files/a.txt") + QChar(0x00FB), id});
        openArchive(1);
        selectRows({0});
        fArchive->bRestoreClick();
        const QList<TfSObject *> windows = openWindows(id);
        QCOMPARE(windows.size(), 1);
        QVERIFY(QTest::qWaitForWindowActive(windows.first()));
        QCOMPARE(QApplication::focusWidget(), windows.first()->sObject()->funcobj);
        QCOMPARE(windows.first()->sObject()->funcobj->textCursor().position(), 0);
    }

    void restoredButtonPanel_data()
    {
        QTest::addColumn<int>("autoClose");
        QTest::addColumn<bool>("open");
        QTest::newRow("folds by itself") << 0 << false;
        QTest::newRow("folds by its button") << 1 << true;
    }
    void restoredButtonPanel()
    {
        QFETCH(int, autoClose);
        QFETCH(bool, open);
        settings().set(SettingKey::rgAutoClose, autoClose);
        const int id = ArchiveRows::insert({QStringLiteral("note"), QStringLiteral("note")});
        openArchive(1);
        selectRows({0});
        fArchive->bRestoreClick();
        const QList<TfSObject *> windows = openWindows(id);
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->bColor->isVisibleTo(windows.first()), open);
        // Shown open or not, the panel counts as not opened by the user.
        QVERIFY(!windows.first()->menu_showed());
    }

    void failedRestoreLeavesTheNoteArchived()
    {
        const int id = ArchiveRows::insert({QStringLiteral("note"), QStringLiteral("note")});
        openArchive(1);
        selectRows({0});
        const int listed = int(notes().listSObjects().size());
        const int trayEntries = int(Main->TrayPopupMenu->actions().size());
        // The window cannot read its pictures. The error is shown, and goes no further.
        QVERIFY(pDB->CMD(QStringLiteral("alter table pictures rename to pictures_away")));
        QTest::mouseClick(control<QToolButton>("bRestore"), Qt::LeftButton);
        const QStringList shown = m_boxes.texts();
        QVERIFY(pDB->CMD(QStringLiteral("alter table pictures_away rename to pictures")));
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().contains(QStringLiteral("not a notes file of Tackly")),
                 qPrintable(shown.join('|')));
        QCOMPARE(arch(id), 1);
        QCOMPARE(ArchiveRows::listedHeads(*fArchive), QStringList{"note"});
        QCOMPARE(notes().listSObjects().size(), listed);
        QCOMPARE(Main->TrayPopupMenu->actions().size(), trayEntries);
        QVERIFY(savesResumed());
    }

    // A restore whose commit fails (another program reading the file, the engine refusing)
    // leaves no window and the note archived; the next restore makes one window.
    void restoreWithTheCommitFailing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("another program reads") << "lock";
        QTest::newRow("commit refused") << "refused";
    }
    void restoreWithTheCommitFailing()
    {
        QFETCH(QString, failure);
        const int id = ArchiveRows::insert({QStringLiteral("note"), QStringLiteral("note")});
        openArchive(1);
        selectRows({0});
        const int trayEntries = int(Main->TrayPopupMenu->actions().size());
        const qsizetype windows = QApplication::topLevelWidgets().size();
        {
            SQLite::Database reader(m_dir.filePath(QStringLiteral("tackly.mdb")).toStdString(),
                                    SQLite::OPEN_READWRITE);
            const BusyTimeout shortWait(*pDB->Connection, 50);
            if (failure == QLatin1String("lock")) {
                reader.exec("begin");
                reader.exec("select count(*) from objects");
            } else {
                sqlite3_commit_hook(
                    pDB->Connection->handle(), [](void *) { return 1; }, nullptr);
            }
            QTest::mouseClick(control<QToolButton>("bRestore"), Qt::LeftButton);
            sqlite3_commit_hook(pDB->Connection->handle(), nullptr, nullptr);
        }
        QVERIFY2(m_boxes.texts().size() == 1, qPrintable(m_boxes.shown().join('|')));
        QCOMPARE(arch(id), 1);
        QVERIFY(openWindows(id).isEmpty());
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QCOMPARE(Main->TrayPopupMenu->actions().size(), trayEntries);
        QCOMPARE(ArchiveRows::listedHeads(*fArchive), QStringList{"note"});

        selectRows({0});
        QTest::mouseClick(control<QToolButton>("bRestore"), Qt::LeftButton);
        QCOMPARE(arch(id), 0);
        QCOMPARE(openWindows(id).size(), 1);
        QCOMPARE(notes().listSObjects().size(), 1);
    }

    // A note listed in the archive that is on the desktop by now is not made a second time:
    // Restore brings its window forward.
    void restoringANoteOnTheDesktopActivatesIt()
    {
        const int id = ArchiveRows::insert({QStringLiteral("note"), QStringLiteral("note")});
        openArchive(1);
        selectRows({0});
        pDB->CMD(QStringLiteral("update objects set arch=0 where nid_object=?"), {id});
        TfSObject *shown = notes().loadNote(*noteRow(id));
        ArchiveRows::showActive(&m_elsewhere);
        fArchive->bRestoreClick();
        QCOMPARE(openWindows(id), QList<TfSObject *>{shown});
        QVERIFY(QTest::qWaitForWindowActive(shown));
    }

    // Archived and restored again and again, a note holds one window: each closed one is freed.
    void archiveAndRestoreCyclesFreeTheirWindows()
    {
        const int id = ArchiveRows::insert({QStringLiteral("note"), QStringLiteral("note")});
        qsizetype windows = -1;
        for (int cycle = 0; cycle < 3; ++cycle) {
            openArchive(1);
            selectRows({0});
            QTest::mouseClick(control<QToolButton>("bRestore"), Qt::LeftButton);
            QCOMPARE(openWindows(id).size(), 1);
            QPointer<TfSObject> note = openWindows(id).first();
            note->bArchive->click();
            QTRY_VERIFY(!note);
            QVERIFY(notes().listSObjects().isEmpty());
            fArchive->close();
            if (windows < 0)
                windows = QApplication::topLevelWidgets().size();
            QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        }
    }

    // A listed note that came back meanwhile by another way is not restored twice.
    void noteNoLongerArchivedIsLeftAlone()
    {
        const int id = ArchiveRows::insert({QStringLiteral("note"), QStringLiteral("note")});
        openArchive(1);
        selectRows({0});
        pDB->CMD(QStringLiteral("update objects set arch=0 where nid_object=?"), {id});
        fArchive->bRestoreClick();
        QVERIFY(openWindows(id).isEmpty());
        QCOMPARE(fArchive->model()->rowCount(), 0);
    }

    // ---- delete ----

    void deleting_data()
    {
        QTest::addColumn<QString>("way"); // "button", "Ctrl+Delete"
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("button") << "button"
                                << "" << false << true;
        QTest::newRow("Ctrl+Delete, yes") << "Ctrl+Delete"
                                          << "cxButton1" << true << true;
        QTest::newRow("Ctrl+Delete, no") << "Ctrl+Delete"
                                         << "cxButton2" << true << false;
    }
    void deleting()
    {
        QFETCH(QString, way);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        // Two notes above the deleted ones: the current row moves up to the second.
        QList<int> above;
        for (const char *head : {"above", "middle"})
            above.append(ArchiveRows::insert({QLatin1String(head), QLatin1String(head)}));
        QList<int> selected;
        for (const char *head : {"one", "two"}) {
            const int id = ArchiveRows::insert({QLatin1String(head), QLatin1String(head)});
            ArchiveRows::addPicture(id);
            ArchiveRows::addPicture(id);
            selected.append(id);
        }
        const int kept = ArchiveRows::insert({QStringLiteral("kept"), QStringLiteral("kept")});
        ArchiveRows::addPicture(kept);
        openArchive(5);
        selectRows({2, 3});
        if (asked) {
            m_boxes.next([answer](QDialog &box) {
                auto *button = box.findChild<QPushButton *>(answer);
                QVERIFY(button);
                button->click();
            });
        }
        if (way == QLatin1String("button")) {
            QTest::mouseClick(control<QToolButton>("bDelete"), Qt::LeftButton);
        } else {
            fArchive->grid()->setFocus();
            QTest::keyClick(fArchive->grid(), Qt::Key_Delete, Qt::ControlModifier);
        }
        // The question names how many notes go, under a caption in the interface language.
        QCOMPARE(m_boxes.shown(),
                 asked ? QStringList{"Confirmation: Really delete?\nNotes to be deleted: 2"}
                       : QStringList());
        QCOMPARE(m_boxes.missing(), 0);
        for (int id : std::as_const(selected)) {
            QCOMPARE(noteRows(id), deleted ? 0 : 1);
            QCOMPARE(pictureRows(id), deleted ? 0 : 2);
        }
        for (int id : std::as_const(above))
            QCOMPARE(noteRows(id), 1);
        QCOMPARE(noteRows(kept), 1);
        QCOMPARE(pictureRows(kept), 1);
        QCOMPARE(ArchiveRows::listedHeads(*fArchive),
                 deleted ? QStringList({"above", "middle", "kept"})
                         : QStringList({"above", "middle", "one", "two", "kept"}));
        if (!asked)
            QVERIFY(!fArchive->preview());
        // A "No" leaves the selection as it was. After a delete, the list read again selects
        // the note it previews.
        QItemSelectionModel *selection = fArchive->grid()->selectionModel();
        if (!deleted) {
            QCOMPARE(selection->selectedRows().size(), 2);
        } else {
            fArchive->FormActivate();
            QVERIFY(fArchive->preview());
            const QModelIndexList rows = selection->selectedRows();
            QCOMPARE(rows.size(), 1);
            QCOMPARE(fArchive->preview()->id(), fArchive->model()->noteId(rows.first().row()));
        }
    }

    // Ctrl+Delete asks about the note previewed, which is the selected one from the opening of
    // the window and after a search, and deletes it alone; a "No" keeps it selected.
    void gridDeleteKeyOnThePreviewedNote_data()
    {
        QTest::addColumn<QString>("search"); // empty: the grid is reached by Tab
        QTest::addColumn<bool>("yes");
        QTest::newRow("after Tab, yes") << "" << true;
        QTest::newRow("after Tab, no") << "" << false;
        QTest::newRow("after a search, yes") << "second" << true;
    }
    void gridDeleteKeyOnThePreviewedNote()
    {
        QFETCH(QString, search);
        QFETCH(bool, yes);
        QList<int> ids;
        for (const char *head : {"first", "second", "third"}) {
            ids.append(ArchiveRows::insert({QLatin1String(head), QLatin1String(head)}));
            ArchiveRows::addPicture(ids.last());
        }
        openArchive(3);
        auto *box = control<QLineEdit>("edFind");
        QVERIFY(box->hasFocus());
        if (!search.isEmpty()) {
            box->setText(search);
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(ArchiveRows::listedHeads(*fArchive), QStringList{search});
        }
        QTableView *grid = fArchive->grid();
        while (!grid->hasFocus())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QModelIndexList previewed{fArchive->model()->index(0, 0)};
        QCOMPARE(grid->selectionModel()->selectedRows(), previewed);
        QCOMPARE(grid->currentIndex().row(), 0);
        m_boxes.next(yes ? BoxAnswers::accept() : BoxAnswers::reject());
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral("Really delete?\nNotes to be deleted: 1")});
        const int current = search.isEmpty() ? ids.at(0) : ids.at(1);
        for (int id : std::as_const(ids)) {
            const bool gone = yes && id == current;
            QCOMPARE(noteRows(id), gone ? 0 : 1);
            QCOMPARE(pictureRows(id), gone ? 0 : 1);
        }
        if (!yes)
            QCOMPARE(grid->selectionModel()->selectedRows(), previewed);
    }

    // Right after opening, the buttons act on the note previewed: Restore brings it back, the
    // Delete button deletes it; the other note stays archived.
    void buttonsRightAfterOpening_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Restore") << "bRestore";
        QTest::newRow("Delete") << "bDelete";
    }
    void buttonsRightAfterOpening()
    {
        QFETCH(QString, button);
        const int first = ArchiveRows::insert({QStringLiteral("first"), QStringLiteral("one")});
        const int second = ArchiveRows::insert({QStringLiteral("second"), QStringLiteral("two")});
        openArchive(2);
        QVERIFY(fArchive->preview());
        QCOMPARE(fArchive->preview()->id(), first);
        QTest::mouseClick(fArchive->findChild<QToolButton *>(button), Qt::LeftButton);
        if (button == QLatin1String("bRestore")) {
            QCOMPARE(arch(first), 0);
            QCOMPARE(openWindows(first).size(), 1);
        } else {
            QCOMPARE(noteRows(first), 0);
        }
        QCOMPARE(arch(second), 1);
        QVERIFY(openWindows(second).isEmpty());
        QCOMPARE(ArchiveRows::listedHeads(*fArchive), QStringList{"second"});
    }
};

QTEST_MAIN(TestArchiveNotes)
#include "tst_archive_notes.moc"
