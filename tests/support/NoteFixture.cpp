/*
 * Keeps one lazily made State with the settings, the test host and every note window the tests
 * create. startIn writes the program folder and connects pDB before settings are read. loadNote
 * builds a window from a stored row and ties it to a new tray entry by a rising tag, and
 * clearNotes and resetNotes free the windows. A post routine registered on first use frees the
 * windows while the application still exists.
 */
#include "NoteFixture.h"

#include "Lang.h"
#include "NoteHost.h"
#include "NoteRows.h"
#include "Palette.h"
#include "ProgramState.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "TDataSet.h"
#include "TFunctional.h"
#include "TRichEdit.h"
#include "TestDb.h"
#include "TfSObject.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <memory>
#include <vector>

namespace NoteFixture {

QAction *TestHost::menuItem(int tag) const
{
    // Linear search by the tag stored in each action's data; an action without data reads as 0,
    // which no tag from nextTag ever equals.
    const QList<QAction *> actions = menu.actions();
    for (QAction *action : actions) {
        if (action->data().toInt() == tag)
            return action;
    }
    return nullptr;
}

bool TestHost::ask(const QString &message, const QString &caption)
{
    questions.append(caption + QStringLiteral(": ") + message);
    // Each question uses up one queued answer, and with none left the answer is false; e.g.
    // answers {true} gives true, then false for every later question.
    return !answers.isEmpty() && answers.takeFirst();
}

void TestHost::reset()
{
    answers.clear();
    questions.clear();
    helpShown = 0;
    errors.clear();
    saveFailures.clear();
    failing = false;
    shell.opened.clear();
    shell.refuse = false;
}

namespace {

struct State
{
    Settings settings;
    TestHost host;
    std::vector<std::unique_ptr<TfSObject>> windows;
    // Never reset by resetNotes, so tags keep rising and no two entries in one run share a tag.
    int nextTag = 1;
};

// Made on first use, under the application; its windows go before the application does.
State &state()
{
    // The State is made on the heap and never deleted; only its windows are freed, by clearNotes
    // when the application shuts down.
    static State *s = [] {
        qAddPostRoutine(clearNotes);
        return new State;
    }();
    return *s;
}

} // namespace

void startIn(const QString &folder, const QString &terms)
{
    QDir().mkpath(folder + QStringLiteral("/lang"));
    QFile file(folder + QStringLiteral("/lang/English.lng"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    // The terms are inserted verbatim under [TERMS], so the caller passes them already in the
    // language file's line format.
    file.write(QStringLiteral("[LANG]\nLANGNAME=English\n[TERMS]\n%1\n").arg(terms).toUtf8());
    file.close();
    TestDb::makeDatabase(folder, QString(), true);
    // exePath must end in a slash because the database file name is appended to it directly.
    exePath = QDir(folder).absolutePath() + QLatin1Char('/');
    TestDb::connectGlobalDb(exePath + QStringLiteral("tackly.mdb"));
    languageFiles.getLangList();
    openLanguageFile(QStringLiteral("English"));
    keepTexts();
    // Settings are read only after pDB is connected to the new database, and the palette is then
    // set from those settings.
    state().settings.getParams();
    setReColors(state().settings);
}

Settings &settings()
{
    return state().settings;
}

QMenu &trayMenu()
{
    return state().host.menu;
}

TestHost &host()
{
    return state().host;
}

TfSObject *newWindow()
{
    // The fixture owns each window through a unique_ptr; the pointer handed out stays valid until
    // clearNotes.
    state().windows.push_back(std::make_unique<TfSObject>(settings(), &host()));
    return state().windows.back().get();
}

TfSObject *loadNote(int id)
{
    TfSObject *note = newWindow();
    note->loadFromRow(*noteRow(id));
    // Parented to the tray menu, so trayMenu().clear() deletes it.
    auto *item = new QAction(QStringLiteral("entry"), &trayMenu());
    const int tag = state().nextTag++;
    item->setData(tag);
    // On an empty menu value(0) is null and insertAction appends, so the new entry always ends up
    // first.
    trayMenu().insertAction(trayMenu().actions().value(0), item);
    note->attachToTrayEntry(tag);
    note->show();
    return note;
}

void dropOnText(TfSObject *note, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    // Drag and drop events for a text edit arrive at its viewport, not at the edit itself.
    QWidget *text = note->sObject()->funcobj->viewport();
    const QPoint at(text->width() / 2, text->height() / 2);
    // Enter, move and drop are sent in that order, as in a real drag, and each is delivered
    // synchronously while data is still alive on the stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &dropped);
}

void clearNotes()
{
    // Windows are destroyed without saving; clearing the menu then deletes the entries loadNote
    // made.
    state().windows.clear();
    trayMenu().clear();
}

void resetNotes()
{
    clearNotes();
    host().reset();
    TestDb::deleteNotes();
    objectsLoaded = true;
    appStarted = true;
    TfSObject::slideDuration = 0;
    settings().getParams();
    setReColors(settings());
}

} // namespace NoteFixture
