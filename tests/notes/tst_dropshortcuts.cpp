/*
 * Qt Test suite that drives note windows loaded through NoteFixture against a test database. It
 * drops local files on a note's text and checks what lands in the pictures table, in the note's
 * objects row and in its picture strip. It also stores shortcut paths in the ShortCuts column and
 * checks the icon list the note builds from them. initTestCase starts the fixture with interface
 * strings and writes the sample files once. init then resets the notes, drops any refusing trigger
 * and restores the picture setting before each test, so results do not depend on test order.
 */
#include "NoteFixture.h"
#include "NoteRows.h"
#include "PictureCodec.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfFunctional.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
// Ends each path in a stored ShortCuts value; the tests build stored strings with it and expect
// the note to split them on it.
const QChar Separator(0x00FB);
}

// Pictures dropped on a note, and the note's shortcut icons.
class TestDropShortcuts : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Holds the sample files written in initTestCase; file() resolves names inside it, so every
    // dropped local URL points here.
    QTemporaryDir m_files;

    static NoteFixture::TestHost &host() { return NoteFixture::host(); }
    // Reads one column of the note's stored row by id, to check what a drop or a save wrote.
    static QVariant column(int id, const char *name) { return TestDb::noteColumn(id, name); }

    QString file(const QString &name) const { return m_files.filePath(name); }

    // QVERIFY inside this void helper returns only from the helper on failure; the failure is
    // still recorded and initTestCase goes on.
    void writePicture(const QString &name, QSize size, const char *format) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // The format is passed explicitly, so photo.JPG, photo.jpeg and photo.jpe all hold JPEG
        // data whatever their extension says.
        QVERIFY(QImageWriter(file(name), format).write(image));
    }

    // Raw bytes, for files whose content must not match the picture their extension suggests.
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile out(file(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Counts the stored pictures of one note; it must stay 0 after any failed or ignored drop.
    static int pictureRows(int id)
    {
        return pDB->Int(QStringLiteral("select count(*) from pictures where nid_object=?"), {id});
    }

    // A stored text note, w x h, shown as loading shows it.
    static TfSObject *openNote(int w = 300, int h = 250, const QString &text = QString())
    {
        // The width and height fill the third and fourth values of the inserted row.
        const int id = TestDb::insertNote(
            QStringLiteral("'n', 1, %1, %2, 40, 50, 2, -1, 0, 1, 0, null").arg(w).arg(h));
        TfSObject *note = NoteFixture::loadNote(id);
        // Text is set after loading; the default empty text leaves the note without a first line.
        note->sObject()->funcobj->setPlainText(text);
        return note;
    }

    // Drags the files over the note's text and drops them there, as the desktop does; true
    // when the note took a picture from it.
    static bool drop(TfSObject *note, const QList<QUrl> &urls)
    {
        // Compares panel counts before and after, so a second picture added to a strip still
        // counts as taken; the database is checked separately.
        const qsizetype before = note->sObject()->form->picturePanels().size();
        NoteFixture::dropOnText(note, urls);
        return note->sObject()->form->picturePanels().size() > before;
    }

    static void setShowPictures(int choice)
    {
        // In dropTable, 1 lets a drop become a picture; 0 and -1 leave the note unchanged.
        NoteFixture::settings().set(SettingKey::rgShowPictures, choice);
    }

    static TfSObject *noteWithShortcuts(const QString &stored, int width = 330)
    {
        const int id = TestDb::insertNote(
            QStringLiteral("'n', 1, %1, 250, 40, 50, 2, -1, 0, 1, 0, 150").arg(width));
        // Written straight into the row before loading, so the icon list comes from what loading
        // reads.
        pDB->CMD(QStringLiteral("update objects set ShortCuts=? where nid_object=?"), {stored, id});
        return NoteFixture::loadNote(id);
    }

    static QPoint centreOf(QListWidget *list, int row)
    {
        // Centre of the item's visual rectangle in viewport coordinates, which is where the mouse
        // events are sent.
        return list->visualItemRect(list->item(row)).center();
    }

private slots:
    void initTestCase()
    {
        // Interface strings as number=text lines; the tests compare host().errors with these
        // texts, for example "Cannot open:\n" followed by the path.
        NoteFixture::startIn(m_dir.path(),
                             QStringLiteral("3005=empty note\n13009=Copy\n"
                                            "13010=The file no longer exists:\n"
                                            "14031=Not a picture: %1\n13013=Cannot open:\n"
                                            "15100=Too large: %1 of %2 x %3, at most %4"));
        // Three spellings of the same JPEG; dropTable expects .JPG stored as .jpg, while .jpeg and
        // .jpe keep their own spelling.
        writePicture(QStringLiteral("photo.JPG"), {80, 60}, "jpeg");
        writePicture(QStringLiteral("photo.jpeg"), {80, 60}, "jpeg");
        writePicture(QStringLiteral("photo.jpe"), {80, 60}, "jpeg");
        // 90 x 400, taller than half of any window used, so stripHeight sees it capped.
        writePicture(QStringLiteral("drawing.png"), {90, 400}, "png");
        writePicture(QStringLiteral("scan.tiff"), {40, 30}, "tiff");
        writePicture(QStringLiteral("scan.TIF"), {40, 30}, "tiff");
        writeFile(QStringLiteral("list.txt"), "a text file");
        // Only 4 pixels high; stripHeight expects the lowest strip, 11, for it.
        writePicture(QStringLiteral("line.png"), {90, 4}, "png");
        writeFile(QStringLiteral("broken.png"), "not a picture at all");
        // 30000 x 30000 pixels: more than a picture may take in memory.
        writeFile(QStringLiteral("huge.png"),
                  QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200007530000075300802000000"
                                      "e9456fed0000000b49444154789c6360800100000a00017f80745e0000"
                                      "000049454e44ae426082"));
        // A folder whose name ends in a picture extension; dropTable expects it to be ignored.
        QVERIFY(QDir(m_files.path()).mkdir(QStringLiteral("folder.png")));
    }

    void init()
    {
        NoteFixture::resetNotes();
        // A temp trigger left by failedDrops would otherwise refuse the stores of later tests.
        pDB->CMD(QStringLiteral("drop trigger if exists temp.refuse"));
        // Restores the setting that dropTable rows change.
        setShowPictures(1);
    }

    void cleanupTestCase() { NoteFixture::clearNotes(); }

    // ---- dropped pictures ----

    void dropTable_data()
    {
        QTest::addColumn<QStringList>("files"); // names in the test's folder, or whole URLs
        QTest::addColumn<int>("showPictures");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("takenType"); // "" when the drop changes nothing
        // The stored type is the extension lowercased: .JPG gives .jpg and .TIF gives .tif.
        QTest::newRow(".JPG") << QStringList{"photo.JPG"} << 1 << false << ".jpg";
        QTest::newRow(".tiff") << QStringList{"scan.tiff"} << 1 << false << ".tiff";
        QTest::newRow(".TIF") << QStringList{"scan.TIF"} << 1 << false << ".tif";
        QTest::newRow(".jpeg") << QStringList{"photo.jpeg"} << 1 << false << ".jpeg";
        QTest::newRow(".jpe") << QStringList{"photo.jpe"} << 1 << false << ".jpe";
        QTest::newRow("a text file") << QStringList{"list.txt"} << 1 << false << "";
        QTest::newRow("a folder") << QStringList{"folder.png"} << 1 << false << "";
        // Only local files can be taken; a remote URL changes nothing.
        QTest::newRow("a remote URL")
            << QStringList{"http://example.com/drawing.png"} << 1 << false << "";
        // Only the first URL is looked at: a picture in second place is not taken, and "first of
        // two" takes just the png.
        QTest::newRow("a picture as second file")
            << QStringList{"list.txt", "drawing.png"} << 1 << false << "";
        QTest::newRow("first of two")
            << QStringList{"drawing.png", "photo.JPG"} << 1 << false << ".png";
        QTest::newRow("pictures shown as shortcuts")
            << QStringList{"drawing.png"} << 0 << false << "";
        QTest::newRow("no choice") << QStringList{"drawing.png"} << -1 << false << "";
        // A note shown as the archive's preview takes no picture.
        QTest::newRow("the archive's preview") << QStringList{"drawing.png"} << 1 << true << "";
    }
    void dropTable()
    {
        QFETCH(QStringList, files);
        QFETCH(int, showPictures);
        QFETCH(bool, preview);
        QFETCH(QString, takenType);
        setShowPictures(showPictures);
        QList<QUrl> urls;
        for (const QString &name : std::as_const(files)) {
            // A colon marks a whole URL; names in the test folder never contain one.
            urls.append(name.contains(QLatin1Char(':')) ? QUrl(name)
                                                        : QUrl::fromLocalFile(file(name)));
        }
        // A default note without text, so a taken picture's file name becomes its first line.
        const int id = TestDb::insertNote();
        TfSObject *note = nullptr;
        std::unique_ptr<TfSObject> previewWindow;
        if (preview) {
            // The preview window is owned here and deleted when the test returns.
            previewWindow = std::make_unique<TfSObject>(NoteFixture::settings(), nullptr,
                                                        TfSObject::Mode::Preview);
            note = previewWindow.get();
            note->loadPreview(id, noteRow(id).get());
        } else {
            note = NoteFixture::loadNote(id);
        }
        const bool taken = !takenType.isEmpty();
        // A taken drop turns type 1 into 2 in both the row and the window, adds one panel and
        // shows the scroller.
        QCOMPARE(drop(note, urls), taken);
        QCOMPARE(pictureRows(id), taken ? 1 : 0);
        QCOMPARE(column(id, "ty").toInt(), taken ? 2 : 1);
        QCOMPARE(note->typeObject(), taken ? 2 : 1);
        QCOMPARE(note->sObject()->form->picturePanels().size(), taken ? 1 : 0);
        QCOMPARE(note->sObject()->form->pnScroller->isHidden(), !taken);
        // Ignored files raise no message, unlike the decoding and store failures in failedDrops.
        QVERIFY(host().errors.isEmpty());
        if (!taken)
            return;
        // The fileName column keeps the whole local path, not just the name.
        const QString path = urls.first().toLocalFile();
        QCOMPARE(column(id, "PictureType").toString(), takenType);
        QCOMPARE(note->pictureType(), takenType);
        const auto row =
            pDB->QRY(QStringLiteral("select nid_picture, pictureType, fileName from pictures"));
        QCOMPARE(row->FieldByName(QStringLiteral("pictureType")).AsString(), takenType);
        QCOMPARE(row->FieldByName(QStringLiteral("fileName")).AsString(), path);
        PicturePanel *panel = note->sObject()->form->picturePanels().first();
        // The panel's Tag holds the id of its picture row.
        QCOMPARE(panel->Tag, row->FieldByName(QStringLiteral("nid_picture")).AsInteger());
        QVERIFY(panel->image->menu); // a dropped picture has the copy menu too
        QVERIFY(note->pspl->isVisible());
        // A note without text takes the picture's file name as its first line and caption.
        QCOMPARE(note->head(), QFileInfo(path).fileName());
        QCOMPARE(host().menuItem(note->Tag())->text(), QFileInfo(path).fileName());
    }

    // A file that does not decode, or a store that fails, leaves the note as it was. The message
    // names the file in the interface language, without the picture library's own words.
    void failedDrops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("message"); // the whole message (%1 the file), or a part
        // An empty "refused" means no trigger is created for that row.
        QTest::newRow("does not decode") << "broken.png"
                                         << ""
                                         << "Not a picture: %1";
        // The limit in millions of pixels, as the reader's allocation limit gives it.
        QTest::newRow("too large to decode")
            << "huge.png"
            << ""
            << QStringLiteral("Too large: %1 of 30000 x 30000, at most ") +
                   QString::number(Pictures::maxPixels() / 1000000);
        QTest::newRow("picture row refused") << "drawing.png"
                                             << "before insert on pictures"
                                             << "refused by the test";
        QTest::newRow("note row refused") << "drawing.png"
                                          << "before update on objects"
                                          << "refused by the test";
    }
    void failedDrops()
    {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        TfSObject *note = openNote();
        if (!refused.isEmpty()) {
            // The temp trigger aborts the named statement with this text. For "before update on
            // objects", pictureRows still being 0 shows that the picture insert does not persist
            // when the note update fails.
            pDB->CMD(QStringLiteral("create temp trigger refuse %1 begin select raise(abort, "
                                    "'refused by the test'); end")
                         .arg(refused));
        }
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file(name))});
        // Called with the mime data directly; false means nothing was taken.
        QVERIFY(!note->WMDropFiles(&data));
        QCOMPARE(host().errors.size(), 1);
        // A message with %1 is compared whole after putting the full path in; otherwise only the
        // given part must appear, and the rest of the text is not checked.
        if (message.contains(QLatin1String("%1")))
            QCOMPARE(host().errors.first(), message.arg(file(name)));
        else
            QVERIFY2(host().errors.first().contains(message), qPrintable(host().errors.first()));
        // Each check below confirms the note is exactly as before: no row, type 1, no picture
        // type, no panel, hidden scroller.
        QCOMPARE(pictureRows(note->id()), 0);
        QCOMPARE(column(note->id(), "ty").toInt(), 1);
        QCOMPARE(note->typeObject(), 1);
        QVERIFY(note->pictureType().isEmpty());
        QVERIFY(note->sObject()->form->picturePanels().isEmpty());
        QVERIFY(note->sObject()->form->pnScroller->isHidden());
    }

    // The first picture sets the strip's height: the picture's own, at most half the window's
    // (a half rounded to even); later pictures keep it and stand 5 pixels apart.
    void stripHeight_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("windowHeight");
        // 0 shows file names under the pictures, taking 13 pixels of the strip for the label; 1
        // hides them.
        QTest::addColumn<int>("names"); // rgShowPictFileName
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("width"); // of the first panel
        QTest::addColumn<bool>("rolledUp");
        // Worked numbers: a 300 window gives half 150. photo.JPG at 60 stays 60 and keeps its 80
        // width. drawing.png at 400 is capped to 150, and 90 x 150 / 400 = 33.75 gives width 34.
        // With names the picture gets 137, so 90 x 137 / 400 = 30.8 gives 31.
        QTest::newRow("low picture") << "photo.JPG" << 300 << 1 << 60 << 80 << false;
        QTest::newRow("high picture") << "drawing.png" << 300 << 1 << 150 << 34 << false;
        QTest::newRow("high picture, names shown")
            << "drawing.png" << 300 << 0 << 150 << 31 << false;
        // Half of 301 is 150.5, rounded to even 150; half of 303 is 151.5, rounded to even 152;
        // the picture width stays 34 because the 13-pixel label is hidden in both rows.
        QTest::newRow("half of 301") << "drawing.png" << 301 << 1 << 150 << 34 << false;
        QTest::newRow("half of 303") << "drawing.png" << 303 << 1 << 152 << 34 << false;
        // A rolled-up note shares out the height it has unrolled; a picture lower than the drag
        // bar can take hold of gets the lowest strip the bar can raise.
        QTest::newRow("rolled up, 240 unrolled") << "drawing.png" << 240 << 1 << 120 << 27 << true;
        QTest::newRow("rolled up, low picture") << "photo.JPG" << 240 << 1 << 60 << 80 << true;
        // A picture 4 high gets strip 11 and keeps its 90 width, so pictures are not scaled up.
        QTest::newRow("picture 4 high") << "line.png" << 300 << 1 << 11 << 90 << false;
    }
    void stripHeight()
    {
        QFETCH(QString, picture);
        QFETCH(int, windowHeight);
        QFETCH(int, names);
        QFETCH(int, strip);
        QFETCH(int, width);
        QFETCH(bool, rolledUp);
        NoteFixture::settings().set(SettingKey::rgShowPictFileName, names);
        TfSObject *note = openNote(300, windowHeight, QStringLiteral("text"));
        // Waits until the window has taken its stored height.
        QTRY_COMPARE(note->height(), windowHeight);
        if (rolledUp) {
            // Rolls the note up to its caption height; the second click unrolls it.
            note->bOpensClick();
            QTRY_COMPARE(note->height(), note->captionHeight());
        }
        QVERIFY(drop(note, {QUrl::fromLocalFile(file(picture))}));
        TfFunctional *form = note->sObject()->form;
        // The strip height is stored right after the drop, even while the note is rolled up.
        QCOMPARE(column(note->id(), "PictureHeight").toInt(), strip);
        if (rolledUp) {
            note->bOpensClick();
            QTRY_COMPARE(note->height(), windowHeight);
        }
        // The scroller shows that height only once the note is unrolled.
        QTRY_COMPARE(form->pnScroller->height(), strip);
        PicturePanel *first = form->picturePanels().first();
        QCOMPARE(first->width(), width);
        QCOMPARE(first->labelHeight(), names == 0 ? 13 : 0);
        QCOMPARE(first->label->text(), picture);

        // scan.tiff, 40 x 30, is lower than the strip but does not change its height.
        QVERIFY(drop(note, {QUrl::fromLocalFile(file(QStringLiteral("scan.tiff")))}));
        QCOMPARE(form->pnScroller->height(), strip);
        QCOMPARE(form->picturePanels().size(), 2);
        // The second panel starts 5 pixels after the first one's right edge.
        QCOMPARE(form->picturePanels().at(1)->x(), first->x() + first->width() + 5);
        QCOMPARE(pictureRows(note->id()), 2);
        // The note's text stays its first line.
        QCOMPARE(host().menuItem(note->Tag())->text(), QStringLiteral("text"));
    }

    // File names are shown as they are, also when they look like markup.
    void fileNamesArePlainText()
    {
        const QString name = QStringLiteral("<b>bold<b> & co.png");
        QVERIFY(QFile::copy(file(QStringLiteral("drawing.png")), file(name)));
        TfSObject *note = openNote();
        QVERIFY(drop(note, {QUrl::fromLocalFile(file(name))}));
        QLabel *label = note->sObject()->form->picturePanels().first()->label;
        // Plain text, so "<b>" and "&" appear as typed and are not rendered as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), name);
    }

    // ---- shortcuts ----

    void shortcutsRoundTrip()
    {
        // A path of over 1100 characters, to check that storing and showing keep it whole.
        const QString longPath =
            QStringLiteral("/deep/") + QString(1100, QLatin1Char('d')) + QStringLiteral("/x.odt");
        const QStringList paths = {QStringLiteral("/home/a/list.txt"),
                                   QStringLiteral("/home/a/other.TXT"),
                                   QStringLiteral("/home/a/it's a \"quoted\" name.pdf"), longPath,
                                   QStringLiteral("/home/a/no extension")};
        QString stored;
        for (const QString &path : paths)
            stored += path + Separator;
        // An empty piece (a file edited by hand) is no shortcut; the first save leaves it out.
        TfSObject *note = noteWithShortcuts(Separator + stored);
        QListWidget *list = note->lvIcons;
        QVERIFY(list->isVisible());
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->item(i)->text());
        QCOMPARE(shown, paths);
        // One icon per extension, compared without case.
        QCOMPARE(list->item(0)->icon().cacheKey(), list->item(1)->icon().cacheKey());
        // Five paths give four icons: txt, pdf, odt and no extension.
        QCOMPARE(note->imlIcons().size(), 4);

        // Saving writes the list back in the same order, each path followed by the separator.
        note->saveShortCuts();
        QCOMPARE(column(note->id(), "ShortCuts").toString(), stored);
    }

    void shortcutPieces_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("items");
        // Empty and null strings both give no items and a hidden list.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("null") << QString() << 0;
        QTest::newRow("empty pieces skipped") << QStringLiteral("/a.txt") + Separator + Separator +
                                                     QStringLiteral("/b.txt") + Separator
                                              << 2;
        QTest::newRow("last one without separator")
            << QStringLiteral("/a.txt") + Separator + QStringLiteral("/b.txt") << 2;
    }
    void shortcutPieces()
    {
        QFETCH(QString, stored);
        QFETCH(int, items);
        TfSObject *note = noteWithShortcuts(stored);
        QCOMPARE(note->lvIcons->count(), items);
        QCOMPARE(note->lvIcons->isHidden(), items == 0);
    }

    void openingShortcuts_data()
    {
        QTest::addColumn<QString>("where"); // the item clicked, or "space"
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("error");
        QTest::newRow("existing file") << "photo.JPG" << false << "photo.JPG"
                                       << "";
        // The message is this prefix followed by the path; the path is appended in the comparison.
        QTest::newRow("file gone") << "gone.txt" << false << ""
                                   << "The file no longer exists:\n" + QString();
        QTest::newRow("empty space") << "space" << false << ""
                                     << "";
        QTest::newRow("no program for it") << "photo.JPG" << true << ""
                                           << "Cannot open:\n";
    }
    void openingShortcuts()
    {
        QFETCH(QString, where);
        QFETCH(bool, refuse);
        QFETCH(QString, opened);
        QFETCH(QString, error);
        const QString existing = file(QStringLiteral("photo.JPG"));
        const QString gone = file(QStringLiteral("gone.txt"));
        TfSObject *note = noteWithShortcuts(existing + Separator + gone + Separator);
        host().shell.refuse = refuse;
        QListWidget *list = note->lvIcons;
        // Waits until the list has laid out its second item, so item rectangles are valid for
        // clicks.
        QTRY_VERIFY(list->visualItemRect(list->item(1)).isValid());
        const int row = where == QLatin1String("gone.txt") ? 1 : 0;
        // A point 3 pixels in from the viewport's bottom-right corner; the next check proves it
        // hits no item.
        const QPoint at = where == QLatin1String("space") ? QPoint(list->viewport()->width() - 3,
                                                                   list->viewport()->height() - 3)
                                                          : centreOf(list, row);
        QVERIFY(where != QLatin1String("space") || !list->itemAt(at));
        // A single click selects, and the double click that follows opens the item.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Clicking empty space leaves no current item.
        QCOMPARE(note->CurrentItem(), where == QLatin1String("space") ? nullptr : list->item(row));

        // At most the existing file is handed to the shell; the gone file and a refused open both
        // leave the list empty.
        QCOMPARE(host().shell.opened,
                 opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(existing)});
        if (error.isEmpty()) {
            QVERIFY(host().errors.isEmpty());
        } else {
            QCOMPARE(host().errors.size(), 1);
            QCOMPARE(host().errors.first(), error + (row == 1 ? gone : existing));
        }
    }

    // Items beyond one row of 80-pixel cells bring the vertical scroll bar; the horizontal one
    // never shows.
    void scrollBars_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("width"); // of the window; the list is 10 pixels narrower
        QTest::addColumn<bool>("vertical");
        // A 330 window gives a 320 list, four 80-pixel cells; a fifth item needs a second row and
        // the vertical bar.
        QTest::newRow("four in four columns") << 4 << 330 << false;
        QTest::newRow("five in four columns") << 5 << 330 << true;
        // A 410 window gives 400, room for five cells in one row.
        QTest::newRow("five in five columns") << 5 << 410 << false;
    }
    void scrollBars()
    {
        QFETCH(int, items);
        QFETCH(int, width);
        QFETCH(bool, vertical);
        QString stored;
        for (int i = 0; i < items; ++i)
            stored += QStringLiteral("/f%1.txt").arg(i) + Separator;
        TfSObject *note = noteWithShortcuts(stored, width);
        QCOMPARE(note->lvIcons->width(), width - 10);
        QCOMPARE(note->FShowVert(), vertical);
        QCOMPARE(note->lvIcons->verticalScrollBarPolicy(),
                 vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QCOMPARE(note->lvIcons->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The list stays one 80-pixel row high whatever the item count.
        QCOMPARE(note->lvIcons->height(), 80);
    }

    // The list's scroll bar follows a width set with the size grip.
    void widenedByTheGrip()
    {
        QString stored;
        for (int i = 0; i < 5; ++i)
            stored += QStringLiteral("/f%1.txt").arg(i) + Separator;
        // Five items in a 330 window start with the vertical bar shown.
        TfSObject *note = noteWithShortcuts(stored, 330);
        QVERIFY(note->FShowVert());
        QLabel *grip = note->Image1;
        QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        // Built by hand so the move carries the held left button; the 80-pixel drag widens the
        // note.
        QMouseEvent move(QEvent::MouseMove, QPointF(82, 2), grip->mapToGlobal(QPointF(82, 2)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &move);
        // At 412 the list is 402 wide, enough for five 80-pixel cells.
        QTRY_COMPARE(note->width(), 412);
        QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        // After the release the list fits in one row, so the vertical bar is gone.
        QVERIFY(!note->FShowVert());
        QCOMPARE(note->lvIcons->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
};

// Creates the application object the widget tests need and runs every private slot in order.
QTEST_MAIN(TestDropShortcuts)
#include "tst_dropshortcuts.moc"
