// Long-paragraph benchmark: a note holding a very long paragraph, with the program's forms in
// this process. Each case builds a program folder with one stored note and times what a person
// waits for:
//   paste    a note with a short text takes N bytes of text without a line break from the
//            clipboard (Ctrl+V), until the text is laid out and painted; then one focus change
//            (the note saves its text and fits its tray caption);
//   word     as paste, with N bytes of letters and digits without a blank (encoded data);
//   open     a note whose first paragraph is N bytes is loaded and shown, then clicked into, a
//            letter typed, then left (focus change);
//   runs     a note of N bytes of RTF with a format run every 6 bytes (about 800,000 runs in
//            4.8 MB) is loaded and shown, then clicked into; then its whole text is replaced by
//            typing (Ctrl+A, one letter; undone, redone and undone again), by a paste (Ctrl+A,
//            Ctrl+V) and removed (Ctrl+A, Delete), each undone again (Ctrl+Z); last one letter is
//            typed at the start of the text, removed with Backspace, and Return typed there;
//   caption  a note whose first paragraph is N bytes is loaded; then one focus change, which
//            fits its tray caption.
// After the paste and the clicks, the processor time the process takes in 5 s at rest, the
// note's cursor blinking, is printed too. Run it on a display of its own:
//   scripts/on-xvfb.sh build/bench/longtext/bench_longtext CASE [bytes]
// It prints the time of each step in milliseconds.
#include "BenchData.h"
#include "FakeHotKeys.h"
#include "Forms.h"
#include "NoteList.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "Transaction.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int WaitLimitMs = 600000;

// n bytes of letters and digits without a blank or a line break, as in encoded data.
QString longWord(qsizetype n)
{
    QString text;
    text.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        text += QLatin1Char("abcdefghij0123456789ABCDEFGHIJ"[(i * 7) % 30]);
    return text;
}

// n bytes of words and blanks, without a line break.
QString longLine(qsizetype n)
{
    static const QString words[] = {QStringLiteral("garden "),   QStringLiteral("letter "),
                                    QStringLiteral("meeting "),  QStringLiteral("idea "),
                                    QStringLiteral("shopping "), QStringLiteral("music ")};
    QString text;
    text.reserve(n + 16);
    for (int i = 0; text.size() < n; ++i)
        text += words[(i * 7) % 6];
    text.truncate(n);
    return text;
}

QByteArray rtfOfLine(const QString &line)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu Sans;}}\\pard\\f0\\fs20 " +
           line.toLatin1() + "\\par second line\\par }";
}

// About n bytes of RTF in one paragraph, its format changing every 6 bytes.
QByteArray rtfOfRuns(qsizetype n)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu Sans;}}\\pard\\f0\\fs20 ";
    const char *const runs[] = {"\\b a\\b0 ", "\\i b\\i0 ", "\\ul c\\ul0 ", "d "};
    for (int i = 0; rtf.size() < n; ++i)
        rtf += runs[i % 4];
    return rtf + "\\par }";
}

bool buildFolder(const QString &folder, const QByteArray &rtf, const QString &plain)
{
    if (!BenchData::makeFolderWithoutNotes(folder, QStringLiteral(TACKLY_SOURCE_DIR)))
        return false;
    TpDB db;
    db.engine = QStringLiteral("msaccess");
    db.base = folder + QStringLiteral("/tackly.mdb");
    db.tryToConnect(true);
    db.CMD(QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, "
                          "ty, arch, data, tData, PictureHeight) values ('noname', 1, 300, 260, "
                          "100, 100, 1, -1, 0, 1, 0, ?, ?, 100)"),
           {rtf, plain});
    return true;
}

template<typename Done>
bool waitFor(Done done)
{
    return BenchData::waitFor(done, WaitLimitMs);
}

class Stopwatch
{
public:
    Stopwatch() { m_clock.start(); }
    void report(const char *what)
    {
        std::printf("  %-44s %10.1f ms\n", what, m_clock.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        m_clock.restart();
    }
    void restart() { m_clock.restart(); }

private:
    QElapsedTimer m_clock;
};

TfSObject *loadAndShow(Stopwatch &watch)
{
    Main->notes->loadObjects();
    objectsLoaded = true;
    appStarted = true;
    TfSObject *note = Main->notes->listSObjects().value(0);
    BenchData::Paints paints;
    note->sObject()->funcobj->viewport()->installEventFilter(&paints);
    waitFor([&] { return note->isVisible() && paints.count > 0; });
    note->sObject()->funcobj->viewport()->removeEventFilter(&paints);
    watch.report("load and show the note");
    return note;
}

void focusNote(TfSObject *note, Stopwatch &watch)
{
    note->activateWindow();
    note->sObject()->funcobj->setFocus();
    waitFor([&] { return note->isActiveWindow(); });
    // A click into the text, as a person gives a note the focus.
    QWidget *viewport = note->sObject()->funcobj->viewport();
    const QPointF at(20, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    QCoreApplication::processEvents();
    watch.report("activate the note and click into it");
}

// The processor time this process used while it waited ms milliseconds with the note focused:
// a note at rest (its cursor blinking) should cost next to nothing.
void rest(TfSObject *note, int ms)
{
    note->activateWindow();
    note->sObject()->funcobj->setFocus();
    waitFor([&] { return note->isActiveWindow(); });
    rusage before = {};
    getrusage(RUSAGE_SELF, &before);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    rusage after = {};
    getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double used = seconds(after.ru_utime) - seconds(before.ru_utime) +
                        seconds(after.ru_stime) - seconds(before.ru_stime);
    std::printf("  %-44s %10.1f ms\n",
                qPrintable(QStringLiteral("processor time in %1 s at rest").arg(ms / 1000)),
                used * 1000);
    std::fflush(stdout);
}

void leaveNote(TfSObject *note, QWidget &elsewhere, Stopwatch &watch)
{
    elsewhere.activateWindow();
    waitFor([&] { return !note->isActiveWindow(); });
    QCoreApplication::processEvents();
    watch.report("focus change (save and tray caption)");
}

void paste(TfSObject *note, const QString &text, Stopwatch &watch)
{
    QGuiApplication::clipboard()->setText(text);
    TRichEdit *editor = note->sObject()->funcobj;
    editor->moveCursor(QTextCursor::End);
    BenchData::Paints paints;
    editor->viewport()->installEventFilter(&paints);
    watch.report("(clipboard filled)");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(editor, &release);
    waitFor([&] { return paints.count > 0; });
    QCoreApplication::processEvents();
    editor->viewport()->removeEventFilter(&paints);
    std::printf("  (the note holds %lld characters)\n",
                qlonglong(editor->document()->characterCount()));
    watch.report("Ctrl+V to the text laid out and painted");
}

// Sends one key press and release to the editor and waits until it has painted the result.
void pressKey(TRichEdit *editor, int key, Qt::KeyboardModifiers modifiers, const QString &text,
              const char *what, Stopwatch &watch)
{
    BenchData::Paints paints;
    editor->viewport()->installEventFilter(&paints);
    watch.restart();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(editor, &release);
    editor->viewport()->update();
    waitFor([&] { return paints.count > 0; });
    QCoreApplication::processEvents();
    editor->viewport()->removeEventFilter(&paints);
    watch.report(what);
}

// The whole text replaced by typing, by a paste and removed, each undone again; then one letter
// typed into the text as it was.
void replaceAll(TfSObject *note, Stopwatch &watch)
{
    TRichEdit *editor = note->sObject()->funcobj;
    const int characters = editor->document()->characterCount();
    auto selectAll = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(editor, &press);
    };
    auto undo = [&](const char *what) {
        pressKey(editor, Qt::Key_Z, Qt::ControlModifier, QString(), what, watch);
        if (editor->document()->characterCount() != characters)
            std::printf("  (undo left %d characters of %d)\n", editor->document()->characterCount(),
                        characters);
    };
    selectAll();
    pressKey(editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), "Ctrl+A, one letter", watch);
    undo("Ctrl+Z (the text back)");
    pressKey(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(),
             "Ctrl+Shift+Z (the letter again)", watch);
    undo("Ctrl+Z (the text back)");
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    selectAll();
    pressKey(editor, Qt::Key_V, Qt::ControlModifier, QString(), "Ctrl+A, Ctrl+V", watch);
    undo("Ctrl+Z (the text back)");
    selectAll();
    pressKey(editor, Qt::Key_Delete, Qt::NoModifier, QString(), "Ctrl+A, Delete", watch);
    undo("Ctrl+Z (the text back)");
    editor->moveCursor(QTextCursor::Start);
    pressKey(editor, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"),
             "one letter typed at the start", watch);
    pressKey(editor, Qt::Key_Backspace, Qt::NoModifier, QString(), "Backspace (the letter gone)",
             watch);
    pressKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
             "Return (the paragraph split)", watch);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString which = args.value(1);
    const struct
    {
        const char *name;
        qsizetype bytes;
    } cases[] = {{"paste", 1 << 20},
                 {"word", 1 << 20},
                 {"open", 3 << 20},
                 {"runs", 4800000},
                 {"caption", 10 << 20}};
    qsizetype bytes = -1;
    for (const auto &c : cases) {
        if (which == QLatin1String(c.name))
            bytes = args.size() > 2 ? args.at(2).toLongLong() : c.bytes;
    }
    if (bytes <= 0) {
        std::fprintf(stderr, "usage: bench_longtext paste|word|open|runs|caption [bytes]\n");
        return 2;
    }

    QTemporaryDir dir;
    QByteArray rtf;
    QString plain;
    if (which == QLatin1String("paste") || which == QLatin1String("word")) {
        rtf = rtfOfLine(QStringLiteral("A short note"));
    } else if (which == QLatin1String("runs")) {
        rtf = rtfOfRuns(bytes);
    } else {
        plain = longLine(bytes);
        rtf = rtfOfLine(plain);
    }
    if (!buildFolder(dir.path(), rtf, plain))
        return 1;
    std::printf("%s: %lld bytes\n", qPrintable(which), qlonglong(bytes));

    exePath = dir.path() + QLatin1Char('/');
    pDB = new TpDB;
    createForms(std::make_unique<FakeHotKeys>());
    Main->getCaptions();
    QWidget elsewhere; // another window of the program, for the focus changes
    elsewhere.resize(200, 100);
    elsewhere.move(700, 500);
    elsewhere.show();
    QCoreApplication::processEvents();

    Stopwatch watch;
    TfSObject *note = loadAndShow(watch);
    if (which == QLatin1String("paste") || which == QLatin1String("word")) {
        focusNote(note, watch);
        paste(note, which == QLatin1String("word") ? longWord(bytes) : longLine(bytes), watch);
        rest(note, 5000);
        watch.restart();
        leaveNote(note, elsewhere, watch);
    } else if (which == QLatin1String("open")) {
        focusNote(note, watch);
        rest(note, 5000);
        pressKey(note->sObject()->funcobj, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"),
                 "one letter typed", watch);
        watch.restart();
        leaveNote(note, elsewhere, watch);
    } else if (which == QLatin1String("runs")) {
        focusNote(note, watch);
        rest(note, 5000);
        replaceAll(note, watch);
        watch.restart();
    } else if (which == QLatin1String("caption")) {
        note->activateWindow();
        waitFor([&] { return note->isActiveWindow(); });
        watch.report("activate the note");
        leaveNote(note, elsewhere, watch);
    }
    std::printf("  resident memory: %.0f MB\n",
                BenchData::residentKB(QCoreApplication::applicationPid()) / 1024.0);
    Main->close();
    destroyForms();
    return 0;
}
