// Archive benchmark: a program folder with 10,000 archived notes (about 1 KB of RTF each, every
// tenth with a JPEG picture of about 100 KB), the program's forms in this process, and the times
// from Ctrl+Alt+A to the archive window shown with the whole list painted, and from one character
// typed into the search box (searching on every character) to the list painted again, from a click
// on the title column to the list painted in that order, and the opening once more with the list
// sorted by title. Median of 7 runs each, and the resident memory before the archive was first
// opened and after. With "damaged", one note in the middle has a text of several pages, one of
// which is damaged once the program has started: the list of a damaged file. Run it on a display
// of its own:
//   scripts/on-xvfb.sh build/bench/archive/bench_archive [notes] [damaged]
#include "ArchiveModel.h"
#include "BenchData.h"
#include "FakeHotKeys.h"
#include "Forms.h"
#include "Palette.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "TMain.h"
#include "TfArchive.h"
#include "TpDB.h"
#include "Transaction.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using BenchData::jpegOfAbout100KB;

namespace {

constexpr int Runs = 7;
constexpr int WaitLimitMs = 20000;

const QStringList Words = {"garden", "letter", "meeting", "Anna",  "shopping", "idea",
                           "письмо", "книга",  "travel",  "paint", "bills",    "music"};

// About 1 KB of RTF and the same words as plain text.
QPair<QByteArray, QString> noteText(int n, QRandomGenerator &random)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 DejaVu "
                     "Sans;}}\\pard\\f0\\fs20 \\b Note " +
                     QByteArray::number(n) + "\\b0\\par ";
    QString plain = QStringLiteral("Note %1\r\n").arg(n);
    while (rtf.size() < 1000) {
        const QString word = Words.at(random.bounded(Words.size()));
        plain += word + QLatin1Char(' ');
        rtf += (random.bounded(4) == 0 ? "\\i " + word.toUtf8() + "\\i0 " : word.toUtf8() + ' ');
    }
    return {rtf + "\\par }", plain};
}

// The note of the "damaged" run: its text takes several pages.
int longNote(int notes)
{
    return notes / 2 + 1;
}

bool buildFolder(const QString &folder, int notes, bool damaged)
{
    if (!BenchData::makeFolderWithoutNotes(folder, QStringLiteral(TACKLY_SOURCE_DIR)))
        return false;
    pDB = new TpDB;
    pDB->engine = QStringLiteral("msaccess");
    pDB->base = folder + QStringLiteral("/tackly.mdb");
    pDB->tryToConnect(true);
    const QByteArray jpeg = jpegOfAbout100KB();
    QRandomGenerator random(7);
    const QDateTime start(QDate(2021, 1, 1), QTime(8, 0));
    Transaction transaction(*pDB);
    for (int i = 1; i <= notes; ++i) {
        auto [rtf, plain] = noteText(i, random);
        if (damaged && i == longNote(notes)) {
            rtf = rtf.repeated(30);
            plain = plain.repeated(30);
        }
        const QDateTime created = start.addSecs(qint64(i) * 9000);
        transaction.run(
            QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, "
                           "ty, arch, dtCreate, dtChange, data, head, tData, PictureHeight) "
                           "values ('noname', 1, 240, 200, ?, ?, ?, -1, 0, ?, 1, ?, ?, ?, ?, ?, "
                           "100)"),
            TVals{20 + (i * 37) % 1000, 20 + (i * 53) % 700, i % 4 + 1, i % 10 == 1 ? 2 : 1,
                  created, created.addSecs(random.bounded(86400 * 30)), rtf,
                  plain.section(QStringLiteral("\r\n"), 0, 0), plain});
        // Every tenth note has a picture, the first one among them.
        if (i % 10 == 1)
            transaction.run(QStringLiteral("insert into pictures (nid_object, pictureType, "
                                           "fileName, picture) values (?, '.jpg', ?, ?)"),
                            TVals{i, QStringLiteral("/tmp/picture%1.jpg").arg(i), jpeg});
    }
    transaction.commit();
    return true;
}

template<typename Done>
bool waitFor(Done done)
{
    return BenchData::waitFor(done, WaitLimitMs);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// Damages the second page of the long note's text, as a disk that cannot read it gives it back;
// a new change counter makes the connection read the file again.
bool damageLongNote(const QString &path)
{
    const auto pages = pDB->QRY(QStringLiteral("select pageno from dbstat where name='objects' "
                                               "and pagetype='overflow' order by path"));
    pages->Next();
    QFile file(path);
    if (pages->Eof() || !file.open(QIODevice::ReadWrite))
        return false;
    const qint64 pageSize = 4096;
    return file.seek((pages->Fields(0).AsInteger() - 1) * pageSize) &&
           file.write(QByteArray(pageSize, '\xa5')) == pageSize && file.seek(24) &&
           file.write("\x7f\x7f\x7f\x7f") == 4;
}

void typeKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int listed = app.arguments().size() > 1 ? qMax(1, app.arguments().at(1).toInt()) : 10000;
    const bool damaged = app.arguments().contains(QStringLiteral("damaged"));

    QTemporaryDir dir;
    QElapsedTimer building;
    building.start();
    if (!buildFolder(dir.path(), listed, damaged))
        return 1;
    std::printf("%d archived notes, every tenth with a JPEG picture; database %.1f MB, built in "
                "%.1f s\n",
                listed, QFileInfo(dir.filePath(QStringLiteral("tackly.mdb"))).size() / 1048576.0,
                building.elapsed() / 1000.0);

    exePath = dir.path() + QLatin1Char('/');
    createForms(std::make_unique<FakeHotKeys>());
    Main->getCaptions();
    Main->settings.getParams();
    setReColors(Main->settings);
    appStarted = true;
    objectsLoaded = true;
    auto *hotKeys = static_cast<FakeHotKeys *>(Main->hotKeys());
    // Once the forms are made: damage found while the program starts is repaired first.
    if (damaged) {
        if (!damageLongNote(dir.filePath(QStringLiteral("tackly.mdb"))))
            return 1;
        std::printf("note %d damaged\n", longNote(listed));
    }

    QWidget elsewhere; // another window of the program, active between the runs
    elsewhere.resize(200, 100);
    elsewhere.show();
    QTableView *grid = fArchive->grid();
    BenchData::Paints paints;
    grid->viewport()->installEventFilter(&paints);
    QCoreApplication::processEvents();
    const long before = BenchData::residentKB(QCoreApplication::applicationPid());

    auto timeOpenings = [&](const char *label) {
        QList<double> times;
        for (int run = 0; run < Runs; ++run) {
            fArchive->hide();
            elsewhere.activateWindow();
            if (!waitFor([&] { return elsewhere.isActiveWindow(); }))
                std::fprintf(stderr, "the other window did not become active\n");
            paints.count = 0;
            QElapsedTimer clock;
            clock.start();
            hotKeys->press(HotKeys::ModCtrlAlt, 0x41);
            const bool shown = waitFor([&] {
                return fArchive->isActiveWindow() && fArchive->model()->rowCount() == listed &&
                       paints.count > 0;
            });
            times.append(shown ? clock.nsecsElapsed() / 1e6 : -1);
            std::printf("  %s %d: %.1f ms\n", label, run + 1, times.last());
        }
        return times;
    };
    const QList<double> opening = timeOpenings("opening");

    Main->settings.set(SettingKey::rgFind, 1);
    auto *box = fArchive->findChild<QLineEdit *>(QStringLiteral("edFind"));
    QList<double> searching;
    int found = 0;
    for (int run = 0; run < Runs; ++run) {
        QCoreApplication::processEvents();
        paints.count = 0;
        QElapsedTimer clock;
        clock.start();
        typeKey(box, Qt::Key_G, QStringLiteral("g"));
        const double listedMs = clock.nsecsElapsed() / 1e6;
        waitFor([&] { return paints.count > 0; });
        searching.append(clock.nsecsElapsed() / 1e6);
        found = fArchive->model()->rowCount();
        std::printf("  search %d: list updated %.1f ms, painted %.1f ms\n", run + 1, listedMs,
                    searching.last());
        typeKey(box, Qt::Key_Backspace, QString());
    }

    // Sorting by the title column: every click reverses the order (the first one sorts
    // descending); then the openings once more, now that the list is read in title order.
    QList<double> sorting;
    for (int run = 0; run < Runs; ++run) {
        QCoreApplication::processEvents();
        paints.count = 0;
        QElapsedTimer clock;
        clock.start();
        fArchive->JvDBGrid1TitleClick(ArchiveModel::HeadColumn);
        waitFor([&] { return paints.count > 0; });
        sorting.append(clock.nsecsElapsed() / 1e6);
        std::printf("  sort by title %d: %.1f ms\n", run + 1, sorting.last());
    }
    const QList<double> openingSorted = timeOpenings("opening sorted by title");
    const long after = BenchData::residentKB(QCoreApplication::applicationPid());

    std::printf("median of %d runs\n", Runs);
    std::printf("Ctrl+Alt+A to the window shown with %d notes listed:  %.1f ms\n", listed,
                median(opening));
    std::printf("one typed character to the list painted (%d found):   %.1f ms\n", found,
                median(searching));
    std::printf("a click on the title column to the list painted:         %.1f ms\n",
                median(sorting));
    std::printf("Ctrl+Alt+A with the list sorted by title:                %.1f ms\n",
                median(openingSorted));
    std::printf("resident memory: %.1f MB before the archive opened, %.1f MB after (+%.1f MB)\n",
                before / 1024.0, after / 1024.0, (after - before) / 1024.0);
    destroyForms();
    return 0;
}
