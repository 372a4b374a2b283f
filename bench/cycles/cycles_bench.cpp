// Archive-and-restore benchmark: one stored note of about 300 KB of RTF (about 3,000 formatted
// paragraphs) is loaded as at start-up, then archived with its own button and restored from the
// archive window, 60 times, with the program's forms in this process. It prints the resident
// memory (VmRSS) before the first cycle and after every tenth, with the note windows the program
// holds, and the median time of a cycle. Run it on a display of its own:
//   scripts/on-xvfb.sh build/bench/cycles/bench_cycles [cycles] [bytes]
#include "ArchiveModel.h"
#include "BenchData.h"
#include "FakeHotKeys.h"
#include "Forms.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "TMain.h"
#include "TfArchive.h"
#include "TfSObject.h"
#include "TpDB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int WaitLimitMs = 60000;

// About n bytes of RTF in paragraphs of bold, italic, coloured and Cyrillic runs.
QByteArray noteRtf(qsizetype n)
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 DejaVu Sans;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green90\\blue160;}\\pard\\f0\\fs20 "
        "\\b A long note\\b0\\par ";
    while (rtf.size() < n) {
        rtf += "Plain words, \\i italic words\\i0 , \\cf1 red\\cf0 , "
               "\\cf2\\ul blue underlined\\ul0\\cf0 "
               "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 and a few more words to the end \\par ";
    }
    return rtf + "}";
}

bool buildFolder(const QString &folder, const QByteArray &rtf)
{
    if (!BenchData::makeFolderWithoutNotes(folder, QStringLiteral(TACKLY_SOURCE_DIR)))
        return false;
    TpDB db;
    db.engine = QStringLiteral("msaccess");
    db.base = folder + QStringLiteral("/tackly.mdb");
    db.tryToConnect(true);
    return db.CMD(QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, "
                                 "st, tm, ty, arch, data, tData, PictureHeight) values ('noname', "
                                 "1, 300, 260, 100, 100, 1, -1, 0, 1, 0, ?, 'A long note', 100)"),
                  {rtf});
}

template<typename Done>
bool waitFor(Done done)
{
    return BenchData::waitFor(done, WaitLimitMs);
}

// Lets the program's event loop run, as it does between a person's actions: what was left to be
// freed later goes now.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TfSObject *noteOnTheDesktop()
{
    for (TfSObject *note : Main->notes->listSObjects()) {
        if (!note->isClosed())
            return note;
    }
    return nullptr;
}

bool archiveAndRestore()
{
    QPointer<TfSObject> note = noteOnTheDesktop();
    if (!note)
        return false;
    note->bArchive->click();
    if (!waitFor([&] { return !note || note->isHidden(); }))
        return false;
    fArchive->showArchive();
    if (!waitFor([] { return fArchive->isActiveWindow() && fArchive->model()->rowCount() == 1; }))
        return false;
    try {
        fArchive->bRestoreClick();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the restore failed: %s\n", e.what());
        return false;
    }
    fArchive->close();
    return waitFor([] {
        const TfSObject *restored = noteOnTheDesktop();
        return restored && restored->isVisible();
    });
}

void report(int cycle)
{
    idle(200);
    std::printf("%6d  %12.1f  %8lld\n", cycle,
                BenchData::residentKB(QCoreApplication::applicationPid()) / 1024.0,
                static_cast<long long>(QApplication::topLevelWidgets().size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int cycles = args.size() > 1 ? args.at(1).toInt() : 60;
    const qsizetype bytes = args.size() > 2 ? args.at(2).toLongLong() : 300 * 1024;
    if (cycles <= 0 || bytes <= 0) {
        std::fprintf(stderr, "usage: bench_cycles [cycles] [bytes]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QByteArray rtf = noteRtf(bytes);
    if (!buildFolder(dir.path(), rtf))
        return 1;
    std::printf("one note of %lld bytes of RTF, archived and restored %d times\n",
                static_cast<long long>(rtf.size()), cycles);

    exePath = dir.path() + QLatin1Char('/');
    pDB = new TpDB;
    createForms(std::make_unique<FakeHotKeys>());
    Main->getCaptions();
    Main->notes->loadObjects();
    objectsLoaded = true;
    appStarted = true;
    // The slide off the screen is the window manager's time, not the program's memory.
    TfSObject::slideDuration = 0;
    if (!waitFor([] { return noteOnTheDesktop() && noteOnTheDesktop()->isVisible(); }))
        return 1;

    std::printf(" cycle  resident MB  top-level windows\n");
    report(0);
    QList<double> times;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QElapsedTimer clock;
        clock.start();
        if (!archiveAndRestore()) {
            std::fprintf(stderr, "cycle %d did not end with the note on the desktop\n", cycle);
            return 1;
        }
        times.append(clock.nsecsElapsed() / 1e6);
        if (cycle % 10 == 0 || cycle == cycles)
            report(cycle);
    }
    std::sort(times.begin(), times.end());
    std::printf("median cycle: %.0f ms\n", times.at(times.size() / 2));
    Main->close();
    destroyForms();
    return 0;
}
