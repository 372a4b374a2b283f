/*
 * Tests of a note's content: how its text is stored, how the picture strip lays out, scrolls and
 * rescales, the drag bar that sets the strip's height, and the pictures' rows. initTestCase starts
 * the notes fixture in a temporary folder with a small language file; init clears the notes and
 * hides picture names before each test. Each test writes objects and pictures rows straight
 * through pDB, loads the note as start-up does with appStarted cleared, then checks the widgets
 * and reads the rows back. Several tests drive timers, mouse events and keys by hand rather than
 * waiting for them.
 */
#include "Guarded.h"
#include "Lang.h"
#include "NoteFixture.h"
#include "NoteRows.h"
#include "ProgramState.h"
#include "Rtf.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

using Sizes = QList<QSize>;
using Ints = QList<int>;

// A note's content: its text as stored, its picture strip and the strip's drag bar.
class TestContent : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // A picture of the given size in the given format, with a gradient so that pixels differ.
    static QImage gradient(QSize size)
    {
        // RGB32, because later comparisons convert decoded pictures to the same format before
        // comparing pixels.
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
        }
        return image;
    }

    // A quality of -1 leaves the writer's default. storedPictures passes 100 for PNG so that the
    // note's own encoding of the picture cannot produce the same bytes.
    static QByteArray encoded(const QImage &image, const char *format, int quality = -1)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        writer.write(image);
        return bytes;
    }

    // A 1 x 1 GIF whose one pixel is red (Qt writes no GIF).
    static QByteArray redGif()
    {
        return QByteArray::fromHex("47494638376101000100800000" // header, 2-colour table
                                   "ff00000000ff"               // red, blue
                                   "2c000000000100010000"       // image descriptor
                                   "0202440100"                 // LZW: clear, 0, end
                                   "3b");
    }

    // The note's width and PictureHeight are bound; the other geometry is fixed. The new id is
    // taken as the highest nid_object, which is the row just inserted.
    static int insertNote(int pictureHeight = 100, int width = 300)
    {
        pDB->CMD(QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, "
                                "tm, ty, arch, PictureHeight) values ('n', 1, ?, 250, 40, 50, 2, "
                                "-1, 0, 2, 0, ?)"),
                 {width, pictureHeight});
        return pDB->Int(QStringLiteral("select max(nid_object) from objects"));
    }

    // Returns the new picture's id by the same highest-id rule. The tests compare panel Tags
    // against these ids.
    static int insertPicture(int note, const QByteArray &bytes, const QString &type,
                             const QString &fileName = QStringLiteral("/pictures/p.png"))
    {
        pDB->CMD(QStringLiteral("insert into pictures (nid_object, pictureType, fileName, picture) "
                                "values (?, ?, ?, ?)"),
                 {note, type, fileName, bytes});
        return pDB->Int(QStringLiteral("select max(nid_picture) from pictures"));
    }

    // Reads the column straight from the database, to see what the note has written back rather
    // than what it holds in memory.
    static int storedHeight(int id)
    {
        return pDB->Int(QStringLiteral("select PictureHeight from objects where nid_object=?"),
                        {id});
    }

    // The stored value is the inverse of the flag: "0" shows names and "1" hides them. The
    // settings are read again afterwards so that notes loaded or clicked later see the change.
    static void showNames(bool shown)
    {
        pDB->CMD(QStringLiteral("update params set cValue=? where cName='rgShowPictFileName'"),
                 {shown ? QStringLiteral("0") : QStringLiteral("1")});
        NoteFixture::settings().getParams();
    }

    // Loads stored note id as start-up does.
    static TfSObject *load(int id)
    {
        // Cleared while loading so the note loads as at start-up; heightChangeRescales shows that
        // nothing is stored while it is false. Set back afterwards so later changes count as the
        // user's.
        appStarted = false;
        TfSObject *note = NoteFixture::loadNote(id);
        appStarted = true;
        return note;
    }

    // In the order picturePanels returns them, which stripLayout checks against the insertion
    // order of the rows.
    static Ints panelWidths(TfFunctional *form)
    {
        Ints result;
        for (PicturePanel *panel : form->picturePanels())
            result.append(panel->width());
        return result;
    }

    static Ints panelLefts(TfFunctional *form)
    {
        Ints result;
        for (PicturePanel *panel : form->picturePanels())
            result.append(panel->x());
        return result;
    }

    // Runs one arrow's timer, tick by tick, until it stops.
    static int runArrow(TfFunctional *form, QLabel *arrow)
    {
        // The Enter event starts the arrow's timer. The loop then calls the timer's slot directly
        // until the slot stops the timer, so no real time passes. The 10000 cap ends a timer that
        // never stops. The tick count is returned, for example 4 for 10 pixels in scrollEnds.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(arrow, &enter);
        QTimer *timer = arrow == form->Image1 ? form->Timer1 : form->Timer2;
        int ticks = 0;
        while (timer->isActive() && ticks < 10000) {
            arrow == form->Image1 ? form->Timer1Timer() : form->Timer2Timer();
            ++ticks;
        }
        return ticks;
    }

    // Presses the bar, moves the pointer y pixels from the bar's top, releases it.
    static void drag(TPSplitter *bar, int y)
    {
        // The press lands 2 pixels into the bar, so it hits the bar itself; the move and the
        // release carry the new position.
        mouse(bar, QEvent::MouseButtonPress, 2);
        mouse(bar, QEvent::MouseMove, y);
        mouse(bar, QEvent::MouseButtonRelease, y);
    }

    static void mouse(QWidget *target, QEvent::Type type, int y)
    {
        // Press and release name the left button, as real events do. The held buttons include it
        // for the press and the move but not after the release, so a move after drag() has no
        // button held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(5, y), target->mapToGlobal(QPointF(5, y)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

private slots:
    void initTestCase()
    {
        // Terms 3005 and 13009 are what the notes show: the picture menu's first item reads
        // "Copy", and copyItemFollowsTheLanguage restores this same file when it ends.
        NoteFixture::startIn(m_dir.path(), QStringLiteral("3005=empty note\n13009=Copy"));
    }

    void init()
    {
        // Names are hidden before each test, so a picture's label is 0 pixels high unless a test
        // turns names on.
        NoteFixture::resetNotes();
        showNames(false);
    }

    void cleanupTestCase() { NoteFixture::clearNotes(); }

    // ---- text ----

    void textLines_data()
    {
        // tData is the plain text as stored. Each line, the last included, ends in CRLF, and a
        // U+2028 line break inside a paragraph becomes one too. The first line is the first
        // non-empty one with its leading blanks kept: "\n\n  x" gives "  x".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tData");
        QTest::addColumn<QString>("firstLine");
        // clang-format off
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("two lines") << "a\nb" << "a\r\nb\r\n" << "a";
        QTest::newRow("final break") << "a\n" << "a\r\n" << "a";
        QTest::newRow("only a break") << "\n" << "\r\n" << "";
        QTest::newRow("blanks kept") << "\n\n  x" << "\r\n\r\n  x\r\n" << "  x";
        QTest::newRow("line break in a paragraph") << "a\u2028b" << "a\r\nb\r\n" << "a";
        // clang-format on
    }
    void textLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, tData);
        QFETCH(QString, firstLine);
        const int id = insertNote();
        TFunctional content(1, NoteFixture::settings());
        // Tells saveData which objects row to write.
        content.idObj = id;
        content.funcobj->setPlainText(text);
        QCOMPARE(content.getFirstLine(), firstLine);
        content.saveData();
        auto ds = pDB->QRY(QStringLiteral("select data, tData from objects where nid_object=?"),
                           QString(), {id});
        QCOMPARE(ds->FieldByName(QStringLiteral("tData")).AsString(), tData);
        // The rich text is stored beside the plain text, so the data column must not be empty
        // either.
        QVERIFY(!ds->FieldByName(QStringLiteral("data")).SaveToBytes().isEmpty());
    }

    void wrappingChangesNoLine()
    {
        // About 300 characters of words, which wrap differently at 80 and 700 pixels. Both the
        // plain text and the first line must be the same at both widths, so soft wraps never
        // become line breaks.
        const QString paragraph = QStringLiteral("word ").repeated(60).trimmed();
        TFunctional content(1, NoteFixture::settings());
        content.funcobj->setPlainText(paragraph + QStringLiteral("\nend"));
        QStringList seen;
        for (int width : {80, 700}) {
            content.funcobj->resize(width, 200);
            content.funcobj->show();
            QCoreApplication::processEvents();
            seen << content.plainText() << content.getFirstLine();
        }
        content.funcobj->hide();
        const QStringList expected{paragraph + QStringLiteral("\r\nend\r\n"), paragraph};
        QCOMPARE(seen, expected + expected);
    }

    // saveData on a row deleted meanwhile must not create it again; the count of 0 shows no row
    // was written back.
    void deletedRowIsNotWritten()
    {
        const int id = insertNote();
        TFunctional content(1, NoteFixture::settings());
        content.idObj = id;
        content.funcobj->setPlainText(QStringLiteral("text"));
        pDB->CMD(QStringLiteral("delete from objects where nid_object=?"), {id});
        content.saveData();
        QCOMPARE(pDB->Int(QStringLiteral("select count(*) from objects")), 0);
    }

    // Each style of the settings' font is on for the stored -1 only: any other value, the 1 of
    // a file edited by hand included, leaves typed text without it.
    void typedTextStyle_data()
    {
        // The key travels as an int because it is a test column; typedTextStyle casts it back to
        // SettingKey.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("on");
        const QList<std::pair<const char *, SettingKey>> styles{
            {"bold", SettingKey::fontBold},
            {"italic", SettingKey::fontItalic},
            {"underline", SettingKey::fontUnder},
            {"strike", SettingKey::fontStrike}};
        for (const auto &[name, key] : styles) {
            for (int stored : {-1, 0, 1, 2})
                QTest::addRow("%s %d", name, stored) << int(key) << stored << (stored == -1);
        }
    }
    void typedTextStyle()
    {
        QFETCH(int, key);
        QFETCH(int, stored);
        QFETCH(bool, on);
        // Set before the note is loaded, since typed text takes its style from the settings that
        // are current at load.
        NoteFixture::settings().set(SettingKey(key), stored);
        TfSObject *note = NoteFixture::loadNote(insertNote());
        QTextEdit *editor = note->findChild<QTextEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("typed"));
        QTextCursor cursor(editor->document());
        // The format at position 3 is that of the character before it, one of the typed letters.
        cursor.setPosition(3);
        const QTextCharFormat format = cursor.charFormat();
        // Keyed by setting, so only the style under test is compared; the other three may be on or
        // off.
        const QMap<SettingKey, bool> shown{
            {SettingKey::fontBold, format.fontWeight() == QFont::Bold},
            {SettingKey::fontItalic, format.fontItalic()},
            {SettingKey::fontUnder, format.fontUnderline()},
            {SettingKey::fontStrike, format.fontStrikeOut()}};
        QCOMPARE(shown.value(SettingKey(key)), on);
    }

    // A selection of many format runs in long paragraphs is replaced by typing, a paste, a cut or
    // Delete; undone and redone, the text comes back with its formats. Whatever the keys did,
    // every paragraph is laid out again, the one after the selection too, so that none is left
    // blank on the screen.
    void replacingManyRuns_data()
    {
        // A null replacement means the keys leave the text as it was and the test ends after the
        // layout check. An empty one means the selection is removed.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("wholeText");
        QTest::addColumn<QString>("replacement"); // null: the keys change nothing
        for (bool whole : {true, false}) {
            const char *part = whole ? "whole text" : "two long paragraphs";
            QTest::addRow("%s typed over", part) << "type" << whole << "x";
            QTest::addRow("%s pasted over", part) << "paste" << whole << "pasted";
            QTest::addRow("%s deleted", part) << "delete" << whole << "";
            QTest::addRow("%s cut", part) << "cut" << whole << "";
            QTest::addRow("%s deleted from the menu", part) << "menu" << whole << "";
            QTest::addRow("%s kept by Shift+Left", part) << "shift" << whole << QString();
            QTest::addRow("%s kept by a paste of nothing", part) << "nothing" << whole << QString();
            QTest::addRow("%s selected, a change at the end undone", part)
                << "undo" << whole << QString();
        }
    }
    void replacingManyRuns()
    {
        QFETCH(QString, how);
        QFETCH(bool, wholeText);
        QFETCH(QString, replacement);
        QByteArray runs;
        // 12000 runs cycling through bold, italic, underline and plain give a paragraph with
        // thousands of format changes, longer than TRichEdit::LongParagraph, as the check after
        // loading requires.
        for (int i = 0; i < 12000; ++i)
            runs += QByteArrayList{"\\b a\\b0 ", "\\i b\\i0 ", "\\ul c\\ul0 ", "d "}.at(i % 4);
        const int id = insertNote();
        // The three paragraphs of runs sit between "first" and "last", so there is a paragraph of
        // plain text both before and after any selection.
        pDB->CMD(QStringLiteral("update objects set data=? where nid_object=?"),
                 {"{\\rtf1\\ansi first\\par " + runs + "\\par " + runs + "\\par " + runs +
                      "\\par last\\par}",
                  id});
        TfSObject *note = load(id);
        TRichEdit *editor = note->sObject()->funcobj;
        QTextDocument *doc = editor->document();
        QVERIFY(doc->findBlockByNumber(1).length() > TRichEdit::LongParagraph);
        // A block with no lines has no layout and would show blank on the screen. Every block must
        // have at least one line.
        auto laidOut = [doc] {
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                if (block.layout()->lineCount() == 0)
                    return false;
            }
            return true;
        };
        // Retried, because long paragraphs may only be laid out after events are processed.
        QTRY_VERIFY(laidOut());
        const QString text = doc->toPlainText();
        // RTF snapshot taken before any change. After an Undo it must come back byte for byte,
        // formats included.
        const QByteArray stored = Rtf::write(*doc);
        if (how == QLatin1String("undo")) {
            // Types a y at the end after text and stored have been taken. The Undo below must
            // remove that y while the runs stay selected, giving text back.
            editor->moveCursor(QTextCursor::End);
            QTest::keyClick(editor, Qt::Key_Y);
        }
        QTextCursor selection(doc);
        if (wholeText) {
            selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        } else {
            // The text of the two paragraphs of runs and the break between them.
            selection.setPosition(doc->findBlockByNumber(1).position());
            selection.setPosition(doc->findBlockByNumber(3).position() - 1,
                                  QTextCursor::KeepAnchor);
        }
        // The text expected after the action, worked out from the selection before the keys are
        // pressed.
        const QString left = replacement.isNull()
                                 ? text
                                 : text.left(selection.selectionStart()) + replacement +
                                       text.mid(selection.selectionEnd());
        editor->setTextCursor(selection);
        if (how == QLatin1String("type")) {
            QTest::keyClick(editor, Qt::Key_X);
        } else if (how == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
            QTest::keySequence(editor, QKeySequence::Paste);
        } else if (how == QLatin1String("delete")) {
            QTest::keyClick(editor, Qt::Key_Delete);
        } else if (how == QLatin1String("nothing")) {
            QGuiApplication::clipboard()->clear();
            QTest::keySequence(editor, QKeySequence::Paste);
        } else if (how == QLatin1String("cut")) {
            QTest::keySequence(editor, QKeySequence::Cut);
        } else if (how == QLatin1String("menu")) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    editor->viewport()->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(editor->viewport(), &event);
            // The keyboard context-menu event opens the editor's menu as the active popup. Its
            // delete item is found by its object name and triggered, as a click on it would.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            menu->findChild<QAction *>(QStringLiteral("edit-delete"))->trigger();
            menu->close();
        } else if (how == QLatin1String("undo")) {
            QTest::keySequence(editor, QKeySequence::Undo);
        } else {
            // Shift+Left only shrinks the selection by one character, so the text must not change.
            QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
        }
        QCOMPARE(doc->toPlainText(), left);
        QTRY_VERIFY(laidOut());
        // Nothing changed, so there is nothing to undo or redo.
        if (replacement.isNull())
            return;
        QTest::keySequence(editor, QKeySequence::Undo);
        QCOMPARE(doc->toPlainText(), text);
        // The document must come back with its formats, so its RTF must equal the snapshot from
        // before.
        QCOMPARE(Rtf::write(*doc), stored);
        QTRY_VERIFY(laidOut());
        QTest::keySequence(editor, QKeySequence::Redo);
        QCOMPARE(doc->toPlainText(), left);
        QTRY_VERIFY(laidOut());
    }

    // ---- the strip ----

    void stripLayout_data()
    {
        // Pictures lower than the strip keep their size, with 5-pixel gaps: 0, 100+5=105,
        // 105+120+5=230. Others are scaled to the strip's height less the 13-pixel name label:
        // 400x300 gives 400*150/300=200 with names hidden and 400*137/300≈183 with names shown.
        // 365*137/274=182.5 rounds to 182, half to even. 300x150 gives 274, while 300x149 keeps
        // 300 although it is taller than 137.
        QTest::addColumn<Sizes>("pictures");
        QTest::addColumn<int>("stripHeight");
        QTest::addColumn<bool>("names");
        QTest::addColumn<Ints>("widths");
        QTest::addColumn<Ints>("lefts");
        QTest::newRow("lower than the strip") << Sizes{{100, 40}, {120, 40}, {80, 40}} << 150
                                              << false << Ints{100, 120, 80} << Ints{0, 105, 230};
        QTest::newRow("half to even") << Sizes{{365, 274}} << 150 << true << Ints{182} << Ints{0};
        QTest::newRow("names shown") << Sizes{{400, 300}} << 150 << true << Ints{183} << Ints{0};
        QTest::newRow("names hidden") << Sizes{{400, 300}} << 150 << false << Ints{200} << Ints{0};
        QTest::newRow("exactly as high is scaled")
            << Sizes{{300, 150}} << 150 << true << Ints{274} << Ints{0};
        QTest::newRow("a pixel lower keeps its width")
            << Sizes{{300, 149}, {50, 300}} << 150 << true << Ints{300, 23} << Ints{0, 305};
    }
    void stripLayout()
    {
        QFETCH(Sizes, pictures);
        QFETCH(int, stripHeight);
        QFETCH(bool, names);
        QFETCH(Ints, widths);
        QFETCH(Ints, lefts);
        showNames(names);
        const int id = insertNote(stripHeight);
        Ints tags;
        for (const QSize &size : pictures)
            tags.append(insertPicture(id, encoded(gradient(size), "png"), QStringLiteral(".png")));
        TfSObject *note = load(id);
        TfFunctional *form = note->sObject()->form;
        QCOMPARE(panelWidths(form), widths);
        QCOMPARE(panelLefts(form), lefts);
        // maxpos is the right edge of the last panel.
        QCOMPARE(form->maxpos, lefts.last() + widths.last());
        Ints storedTags;
        for (PicturePanel *panel : form->picturePanels()) {
            storedTags.append(panel->Tag);
            QCOMPARE(panel->height(), stripHeight);
            QCOMPARE(panel->label->height(), names ? 13 : 0);
            QVERIFY(!panel->image->isPlaceholder());
        }
        // Each panel's Tag holds its picture's id, in the order the rows were inserted.
        QCOMPARE(storedTags, tags);
        QVERIFY(note->Panel2->isAncestorOf(form->pnScroller));
        QVERIFY(form->pnScroller->isVisible());
    }

    void scrollEnds()
    {
        // A note 336 wide gives a 300-pixel view, which the test checks. Three 100-pixel pictures
        // with two 5-pixel gaps need 310.
        const int id = insertNote(100, 336);
        for (int i = 0; i < 3; ++i)
            insertPicture(id, encoded(gradient({100, 40}), "png"), QStringLiteral(".png"));
        TfSObject *note = load(id);
        TfFunctional *form = note->sObject()->form;
        const int view = form->scroller->width();
        QCOMPARE(view, 300);
        // Three 100-pixel pictures with their gaps do not fit 300 pixels.
        QVERIFY(form->Image1->isHidden());
        QVERIFY(!form->Image2->isHidden());

        QCOMPARE(runArrow(form, form->Image2), 4); // 310 - 300 = 10 pixels, 3 at a time
        QCOMPARE(form->currpos, -10);
        // Every panel moves by currpos: -10, 105-10=95, 210-10=200.
        QCOMPARE(panelLefts(form), (Ints{-10, 95, 200}));
        QVERIFY(!form->Image1->isHidden());
        QVERIFY(form->Image2->isHidden());

        QCOMPARE(runArrow(form, form->Image1), 4);
        QCOMPARE(form->currpos, 0);
        QCOMPARE(panelLefts(form), (Ints{0, 105, 210}));
        QVERIFY(form->Image1->isHidden());
        QVERIFY(!form->Image2->isHidden());

        // Scrolled, then widened until everything fits: back to the start, no arrows.
        runArrow(form, form->Image2);
        // At width 400 the 310 pixels fit, so the offset returns to 0 and the arrows and timers
        // stop.
        note->resize(400, note->height());
        QCOMPARE(form->currpos, 0);
        QCOMPARE(panelLefts(form), (Ints{0, 105, 210}));
        QVERIFY(form->Image1->isHidden());
        QVERIFY(form->Image2->isHidden());
        QVERIFY(!form->Timer1->isActive() && !form->Timer2->isActive());
    }

    void heightChangeRescales()
    {
        // Five 200x200 pictures in a 100-pixel strip are 100 wide each, spanning 5*100+4*5=520
        // pixels. 50 ticks of 3 pixels scroll 150 of the 520-264=256 possible.
        const int id = insertNote(100, 300);
        for (int i = 0; i < 5; ++i)
            insertPicture(id, encoded(gradient({200, 200}), "png"), QStringLiteral(".png"));
        TfSObject *note = load(id);
        TfFunctional *form = note->sObject()->form;
        QCOMPARE(panelWidths(form), (Ints{100, 100, 100, 100, 100}));
        const int view = form->scroller->width();
        QCOMPARE(view, 264);
        for (int i = 0; i < 50; ++i)
            form->Timer2Timer();
        QCOMPARE(form->currpos, -150);

        // Dragging the bar 20 pixels down: the first picture, wholly left of the view, grows by
        // 20, so the view keeps showing the second one where it was.
        note->activateWindow();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(note, &activate);
        TPSplitter *bar = note->pspl;
        QVERIFY(bar->isVisible());
        drag(bar, 20);
        QCOMPARE(form->pnScroller->height(), 120);
        QCOMPARE(panelWidths(form), (Ints{120, 120, 120, 120, 120}));
        // The first picture grows from 100 to 120, and the offset grows by the same 20. The second
        // picture then sits at 125-170=-45, where it was at 105-150. The total becomes
        // 5*120+4*5=620.
        QCOMPARE(form->currpos, -170);
        QCOMPARE(panelLefts(form), (Ints{-170, -45, 80, 205, 330}));
        QCOMPARE(form->maxpos, 620);
        QCOMPARE(form->PictureHeight, 120);
        QCOMPARE(storedHeight(id), 120);

        // Scrolled to the end, then shown lower: the offset stays within the pictures. Only the
        // user's drag sets the height that is kept and stored.
        runArrow(form, form->Image2);
        // Scrolled to the end, the offset is 264-620=-356.
        QCOMPARE(form->currpos, view - 620);
        // At 40 pixels the pictures need 5*40+20=220, less than the 264-pixel view, so the offset
        // goes back to 0 and both arrows hide. A height set by code is neither kept in
        // PictureHeight nor stored.
        form->pnScroller->setFixedHeight(40);
        QCOMPARE(panelWidths(form), (Ints{40, 40, 40, 40, 40}));
        QCOMPARE(form->currpos, 0);
        QVERIFY(form->Image1->isHidden() && form->Image2->isHidden());
        QCOMPARE(form->PictureHeight, 120);
        QCOMPARE(storedHeight(id), 120);

        // During start-up too the pictures follow the strip's height; nothing is stored.
        appStarted = false;
        form->pnScroller->setFixedHeight(80);
        appStarted = true;
        QCOMPARE(panelWidths(form), (Ints{80, 80, 80, 80, 80}));
        QCOMPARE(storedHeight(id), 120);
    }

    void dragBarBounds_data()
    {
        // In a 200-pixel parent with the bar at 100, a drag by y is taken only when 100+y stays
        // between 11 and 189: 189 and 11 are taken, 190 and 10 are refused.
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("taken");
        QTest::newRow("189 of 200") << 89 << true;
        QTest::newRow("190 of 200") << 90 << false;
        QTest::newRow("11") << -89 << true;
        QTest::newRow("10") << -90 << false;
    }
    void dragBarBounds()
    {
        QFETCH(int, y);
        QFETCH(bool, taken);
        QWidget parent;
        parent.resize(300, 200);
        auto *box = new QVBoxLayout(&parent);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        auto *strip = new QWidget(&parent);
        strip->setFixedHeight(100);
        box->addWidget(strip);
        box->addStretch(1);
        auto *bar = new TPSplitter(&parent);
        // control is the widget whose height the bar changes. position() places the bar under it,
        // at y 100 and as wide as the parent.
        bar->control = strip;
        bar->position();
        parent.show();
        QCOMPARE(bar->y(), 100);
        QCOMPARE(bar->width(), 300);
        drag(bar, y);
        QCOMPARE(strip->height(), taken ? 100 + y : 100);
        QCOMPARE(bar->y(), taken ? 100 + y : 100);
        // The release must clear the pressed state, so the move after it with no button held
        // changes nothing.
        QVERIFY(!bar->mDown);
        mouse(bar, QEvent::MouseMove, 5); // no button held: nothing
        QCOMPARE(strip->height(), taken ? 100 + y : 100);
    }

    // ---- pictures in and out of the database ----

    void storedPictures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<bool>("keptAsDropped");
        QTest::addColumn<QSize>("size");
        const QImage image = gradient({64, 48});
        // JPEG and GIF rows keep the dropped bytes exactly. The other types are stored after being
        // encoded again: PNG written at quality 100 must come out with different bytes, and every
        // re-encoded row must still decode to the same pixels.
        QTest::newRow("jpeg") << ".jpg" << encoded(image, "jpeg") << true << QSize(64, 48);
        QTest::newRow("png") << ".png" << encoded(image, "png", 100) << false << QSize(64, 48);
        QTest::newRow("bmp") << ".bmp" << encoded(image, "bmp") << false << QSize(64, 48);
        QTest::newRow("tif") << ".tif" << encoded(image, "tiff") << false << QSize(64, 48);
        QTest::newRow("tiff") << ".tiff" << encoded(image, "tiff") << false << QSize(64, 48);
        QTest::newRow("gif") << ".gif" << redGif() << true << QSize(1, 1);
    }
    void storedPictures()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, fileBytes);
        QFETCH(bool, keptAsDropped);
        QFETCH(QSize, size);
        const QImage dropped = QImage::fromData(fileBytes);
        QVERIFY(!dropped.isNull());
        const int id = insertNote(150);
        TFunctional content(2, NoteFixture::settings());
        content.idObj = id;
        // Adds the picture as a drop would, with its bytes, its decoded image, its type and the
        // path it came from. nid_picture then names the new row.
        content.addPicture(fileBytes, dropped, type, QStringLiteral("/home/u/dropped") + type);
        auto row = pDB->QRY(QStringLiteral("select * from pictures where nid_picture=?"), QString(),
                            {content.nid_picture});
        QCOMPARE(row->RecordCount(), 1);
        QCOMPARE(row->FieldByName(QStringLiteral("nid_object")).AsInteger(), id);
        QCOMPARE(row->FieldByName(QStringLiteral("pictureType")).AsString(), type);
        const QByteArray stored = row->FieldByName(QStringLiteral("picture")).SaveToBytes();
        if (keptAsDropped) {
            QCOMPARE(stored, fileBytes);
        } else {
            if (type == QLatin1String(".png"))
                QVERIFY(stored != fileBytes);
            // Compared in RGB32, because the stored encoding may decode to a different pixel
            // format than the dropped one.
            QCOMPARE(QImage::fromData(stored).convertToFormat(QImage::Format_RGB32),
                     dropped.convertToFormat(QImage::Format_RGB32));
        }

        TfSObject *note = load(id);
        const QList<PicturePanel *> panels = note->sObject()->form->picturePanels();
        QCOMPARE(panels.size(), 1);
        QVERIFY(!panels.first()->image->isPlaceholder());
        QCOMPARE(panels.first()->image->pictureSize(), size);
        QCOMPARE(panels.first()->image->fullImage().convertToFormat(QImage::Format_RGB32),
                 QImage::fromData(stored).convertToFormat(QImage::Format_RGB32));
        // A note without text is named after its first picture.
        QCOMPARE(note->sObject()->getFirstLine(), QStringLiteral("dropped") + type);
    }

    // The picture strip stands above the text, right under the shortcut icons when there are
    // any: in the note and in the archive's preview, which has no icons.
    void stripAboveTheText_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("note") << false;
        QTest::newRow("preview") << true;
    }
    void stripAboveTheText()
    {
        QFETCH(bool, preview);
        const int id = insertNote(100);
        insertPicture(id, encoded(gradient(QSize(80, 60)), "PNG"), QStringLiteral(".png"));
        // The text and the shortcut entry make the note show an icon list, so the strip's place
        // between the icons and the text can be checked.
        pDB->CMD(QStringLiteral("update objects set data=?, ShortCuts=? where nid_object=?"),
                 {QByteArray("{\\rtf1\\ansi text\\par}"),
                  QStringLiteral("/files/a.txt") + QChar(0x00FB), id});
        std::unique_ptr<TfSObject> archived;
        TfSObject *note = nullptr;
        if (preview) {
            // The preview is built directly and filled from the note's row, without load, as the
            // archive shows it; it has no icon list.
            archived = std::make_unique<TfSObject>(NoteFixture::settings(), nullptr,
                                                   TfSObject::Mode::Preview);
            archived->resize(300, 250);
            archived->loadPreview(id, noteRow(id).get());
            archived->show();
            note = archived.get();
        } else {
            note = load(id);
        }
        QVERIFY(QTest::qWaitForWindowExposed(note));
        // Posted layout requests are flushed so the geometries compared below are final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *strip = note->sObject()->form->pnScroller;
        QWidget *text = note->sObject()->funcobj;
        QVERIFY(strip->isVisible());
        // Taller than the drag bar's margin, so the strip shows more than the bar's grip area.
        QVERIFY(strip->height() > TPSplitter::Margin);
        QVERIFY(strip->geometry().bottom() < text->geometry().top());
        if (!preview)
            QVERIFY(note->lvIcons->geometry().bottom() < strip->geometry().top());
        QVERIFY(text->geometry().bottom() < note->Panel2->height());
    }

    void undecodableRowsShowPlaceholders()
    {
        const int id = insertNote(100);
        const QByteArray png = encoded(gradient({80, 40}), "png");
        insertPicture(id, png, QStringLiteral(".png"), QStringLiteral("/a/first.png"));
        insertPicture(id, "not a picture", QStringLiteral(".jpg"), QStringLiteral("/a/junk.jpg"));
        insertPicture(id, png.left(png.size() / 2), QStringLiteral(".png"),
                      QStringLiteral("/a/cut.png"));
        // Between the two good rows sit text that is no picture, half a PNG and an empty value;
        // each must become a placeholder and not stop the loading of the rest.
        insertPicture(id, QByteArray(), QStringLiteral(".bmp"), QStringLiteral("/a/empty.bmp"));
        insertPicture(id, encoded(gradient({40, 30}), "jpeg"), QStringLiteral(".jpg"),
                      QStringLiteral("/a/last.jpg"));
        TfSObject *note = load(id);
        QVERIFY(note);
        note->grab(); // pictures are decoded as they are painted
        const QList<PicturePanel *> panels = note->sObject()->form->picturePanels();
        QCOMPARE(panels.size(), 5);
        QList<bool> placeholders;
        for (PicturePanel *panel : panels)
            placeholders.append(panel->image->isPlaceholder());
        // Only the first and last rows decode. A placeholder gets no copy menu, but its label
        // still shows the file name from its row.
        QCOMPARE(placeholders, (QList<bool>{false, true, true, true, false}));
        QVERIFY(!panels.at(1)->image->menu);
        QCOMPARE(panels.at(1)->label->text(), QStringLiteral("junk.jpg"));
        // The 40x30 JPEG is lower than the 100-pixel strip, so it keeps its width of 40, as in
        // stripLayout.
        QCOMPARE(panels.last()->width(), 40);
    }

    void selection()
    {
        const int id = insertNote(100);
        for (int i = 0; i < 3; ++i)
            insertPicture(id, encoded(gradient({60, 40}), "png"), QStringLiteral(".png"));
        TfSObject *note = load(id);
        TfFunctional *form = note->sObject()->form;
        const QList<PicturePanel *> p = form->picturePanels();
        auto selected = [&p] {
            QList<bool> result;
            for (PicturePanel *panel : p)
                result.append(panel->isSelected());
            return result;
        };
        QTest::mouseClick(p[0]->image, Qt::LeftButton);
        QTest::mouseClick(p[1]->image, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(), (QList<bool>{true, true, false}));
        // A selected picture is drawn inset by 4 pixels inside a 1-pixel frame: the 60x100 panel
        // shows its image at 4,4 sized 52x92, with its label in white.
        QCOMPARE(p[1]->image->geometry(), QRect(4, 4, 52, 92));
        QCOMPARE(p[1]->frame[0]->width(), 1);
        QCOMPARE(p[1]->label->palette().color(QPalette::WindowText), QColor(Qt::white));

        // A plain click replaces the selection and gives focus to the clicked panel; the first
        // panel goes back to its full 60x100 image and a black label.
        QTest::mouseClick(p[2]->image, Qt::LeftButton);
        QCOMPARE(selected(), (QList<bool>{false, false, true}));
        QCOMPARE(note->focusWidget(), p[2]);
        QCOMPARE(p[0]->image->geometry(), QRect(0, 0, 60, 100));
        QCOMPARE(p[0]->frame[0]->width(), 0);
        QCOMPARE(p[0]->label->palette().color(QPalette::WindowText), QColor(Qt::black));

        // A plain click on the only selected picture deselects it. Shift+click toggles, so two on
        // the same picture end unselected.
        QTest::mouseClick(p[2]->image, Qt::LeftButton);
        QCOMPARE(selected(), (QList<bool>{false, false, false}));
        QTest::mouseClick(p[0]->image, Qt::LeftButton, Qt::ShiftModifier);
        QTest::mouseClick(p[0]->image, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(), (QList<bool>{false, false, false}));

        // The click sets the clicked picture's label height from the settings.
        showNames(true);
        // The click applies the settings' label height to the clicked picture only; setLbls then
        // applies it to the others.
        QTest::mouseClick(p[1]->image, Qt::LeftButton);
        QCOMPARE(p[1]->label->height(), 13);
        note->setLbls();
        QCOMPARE(p[0]->label->height(), 13);
        showNames(false);
        QTest::mouseClick(p[0]->image, Qt::LeftButton);
        QCOMPARE(p[0]->label->height(), 0);
        QCOMPARE(p[1]->label->height(), 0);
    }

    // Every picture has the copy menu, in the interface's language; each copies its own picture.
    void copyAndRemove()
    {
        const int id = insertNote(100);
        const QImage picture = gradient({300, 200});
        const int loaded = insertPicture(id, encoded(picture, "png"), QStringLiteral(".png"));
        TfSObject *note = load(id);
        TfFunctional *form = note->sObject()->form;
        const QImage small = gradient({30, 20});
        PicturePanel *added = form->appendPicture(encoded(small, "png"), QStringLiteral(".png"),
                                                  QStringLiteral("/d.png"), 0);
        // The loaded 300x200 picture is scaled to the 100-pixel strip, giving 150 pixels, so the
        // appended one starts at 150+5=155.
        QCOMPARE(added->x(), 155);
        for (PicturePanel *panel : form->picturePanels()) {
            QVERIFY(panel->image->menu);
            QCOMPARE(panel->image->menu->actions().first()->text(), QStringLiteral("Copy"));
        }
        note->grab(); // shown: the picture's bytes are read from its row again for the copy
        QGuiApplication::clipboard()->clear();
        form->picturePanels().first()->image->menu->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 picture);
        added->image->menu->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 small);

        // Removing by id works once; a second removal of the same id finds no panel and returns
        // false.
        QVERIFY(form->removePicturePanel(loaded));
        QVERIFY(!form->removePicturePanel(loaded));
        // The 30x20 picture keeps its width in the 100-pixel strip, so after the first removal it
        // starts at 0 and maxpos is 30.
        QCOMPARE(panelLefts(form), Ints{0});
        QCOMPARE(form->maxpos, 30);
        // The appended picture was given the id 0, which is the id that removes it.
        QVERIFY(form->removePicturePanel(0));
        QVERIFY(form->picturePanels().isEmpty());
        QCOMPARE(form->maxpos, 0);
        QCOMPARE(form->currpos, 0);
    }

    // A picture whose row cannot be read for the moment: a paint shows its placeholder and
    // raises nothing, the copy item reports the error; once the row is back, it shows again.
    void unreadableRow()
    {
        const int id = insertNote(100, 300);
        insertPicture(id, encoded(gradient({200, 200}), "png"), QStringLiteral(".png"));
        TfSObject *note = load(id);
        TfFunctional *form = note->sObject()->form;
        note->grab();
        PictureImage *image = form->picturePanels().first()->image;
        QStringList reported;
        // Every error the note reports is collected instead of shown, so the test can count them.
        setErrorReport([&reported](const QString &message) { reported.append(message); });
        // Renaming the table makes the picture's row unreadable without deleting it; renaming it
        // back restores the row.
        QVERIFY(pDB->CMD(QStringLiteral("alter table pictures rename to pictures_away")));
        // A larger height makes the picture decode again from its row, so the paint after it meets
        // the missing table.
        form->pnScroller->setFixedHeight(190); // shown larger: decoded again from its row
        note->grab();
        image->menu->actions().first()->trigger();
        QVERIFY(pDB->CMD(QStringLiteral("alter table pictures_away rename to pictures")));
        setErrorReport(nullptr);
        // Only the copy item reports: the paint shows a placeholder and raises no error, so
        // exactly one message is collected.
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(QStringLiteral("not a notes file of Tackly")),
                 qPrintable(reported[0]));
        QVERIFY(!image->isPlaceholder());
        // With the row back, the picture shows again and prepares from its row.
        QVERIFY(image->prepare());
    }

    // A new interface language reaches the copy menus of the pictures already shown.
    void copyItemFollowsTheLanguage()
    {
        const int id = insertNote(100);
        insertPicture(id, encoded(gradient({30, 20}), "png"), QStringLiteral(".png"));
        TfSObject *note = load(id);
        // Rewrites the English language file with the given terms and opens it again, as a
        // language change would. A failing QVERIFY here returns only from the lambda.
        auto setLanguage = [this](const QString &terms) {
            QFile file(m_dir.filePath(QStringLiteral("lang/English.lng")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[LANG]\nLANGNAME=English\n[TERMS]\n" + terms.toUtf8());
            file.close();
            openLanguageFile(QStringLiteral("English"));
        };
        setLanguage(QStringLiteral("13009=Duplicate\n"));
        // setCapts must carry the new term to the menus of pictures that are already shown, not
        // only to notes created later.
        note->setCapts();
        QMenu *menu = note->sObject()->form->picturePanels().first()->image->menu;
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Duplicate"));
        // Puts back the terms from initTestCase, so later tests see "Copy" again.
        setLanguage(QStringLiteral("3005=empty note\n13009=Copy\n"));
    }
};

QTEST_MAIN(TestContent)
#include "tst_content.moc"
