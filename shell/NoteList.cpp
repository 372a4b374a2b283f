#include "NoteList.h"

#include "Boxes.h"
#include "Centring.h"
#include "Errors.h"
#include "Failure.h"
#include "Forms.h"
#include "Glyphs.h"
#include "Lang.h"
#include "NoteRows.h"
#include "NoteSizes.h"
#include "Palette.h"
#include "ProgramValues.h"
#include "Rounding.h"
#include "SaveTrouble.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellLog.h"
#include "TFunctional.h"
#include "TRichEdit.h"
#include "TfFunctional.h"
#include "TfHelp.h"
#include "TfMesageDlg.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "Transaction.h"
#include "ui_TfMesageDlg.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int WelcomeNote = 9999;
// The settings row that the delivered database alone holds: its first start is still to come,
// and with it the welcome note's treatment. Files used before, or repaired ones that lost it,
// have none and keep the person's choices.
const QString FirstStartRow = QStringLiteral("firstStart");
constexpr int SeparatorTag = 999;
// The cause of the notice about failed automatic saves.
const QString SavesFailing = QStringLiteral("saves failing");

// A file write-protected when the program opened it stays read-only for the connection, whatever
// its mode now: every new try of the saves, and a new note, open it again first.
void reopenIfReadOnly()
{
    if (pDB && pDB->Connection)
        pDB->Connection->reopenIfReadOnly();
}

// Gives the free memory of the heap back to the system. A note of megabytes leaves its freed
// blocks among blocks still in use, which the allocator keeps for itself otherwise: archiving
// and restoring such a note would make the program grow to a plateau far above what it holds.
void giveMemoryBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

bool isFirstStart(const Settings &settings)
{
    return settings.getParamByName(FirstStartRow).toInt() != 0;
}

} // namespace

NoteList::NoteList(Settings &settings, Shell &shell, QMenu *trayMenu, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_shell(shell)
    , m_menu(trayMenu)
    , m_retry(new QTimer(this))
{
    m_retry->setObjectName(QStringLiteral("retrySaves"));
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &NoteList::retryFailedSaves);
}

NoteList::~NoteList()
{
    freeAll();
}

void NoteList::openNewNoteDataSet()
{
    m_qNewObj = newNoteRows();
}

TfSObject *NoteList::CreateObject(bool tolist)
{
    m_windows.push_back(std::make_unique<TfSObject>(m_settings, this));
    TfSObject *note = m_windows.back().get();
    if (tolist)
        m_list.append(note);
    connect(note, &TfSObject::closed, this, [this, note] { release(note); });
    return note;
}

TfSObject *NoteList::openNote(int id) const
{
    for (TfSObject *note : m_list) {
        if (note->id() == id && !note->isClosed())
            return note;
    }
    return nullptr;
}

std::unique_ptr<TfSObject> NoteList::take(TfSObject *note)
{
    m_list.removeAll(note);
    if (m_last == note)
        m_last = nullptr;
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->get() == note) {
            std::unique_ptr<TfSObject> taken = std::move(*it);
            m_windows.erase(it);
            return taken;
        }
    }
    return nullptr;
}

void NoteList::forget(TfSObject *note)
{
    take(note);
}

void NoteList::release(TfSObject *note)
{
    // A closed note never shows again and saves nothing more: its window, its text and its
    // pictures go. Later, since the close may come from one of the note's own handlers.
    note->delFromMenu(note->Tag());
    if (std::unique_ptr<TfSObject> window = take(note)) {
        connect(window.get(), &QObject::destroyed, this, giveMemoryBack, Qt::QueuedConnection);
        window.release()->deleteLater();
    }
    // Its failed saves are not tried again.
    endRetriesWhenNothingFails();
}

TfSObject *NoteList::NewSObject()
{
    // A person who made the file writable expects a new note to work at once.
    reopenIfReadOnly();
    const Settings &s = m_settings;
    // The row and all its attributes are written together, or not at all.
    Transaction transaction(*pDB);
    TfSObject *note = nullptr;
    try {
        note = CreateObject(true);
        m_qNewObj->Append();
        m_qNewObj->FieldByName(QStringLiteral("cnm_object")).SetValue(QStringLiteral("noname"));
        m_qNewObj->FieldByName(QStringLiteral("nid_typeobj")).SetValue(1);
        m_qNewObj->FieldByName(QStringLiteral("dtCreate")).SetValue(QDateTime::currentDateTime());
        m_qNewObj->Post();
        note->setId(m_qNewObj->FieldByName(QStringLiteral("nid_object")).AsInteger());

        TfSObject *previous = m_last;
        if (s.choice(SettingKey::rgSize) != 0 && previous) {
            // A rolled-up previous note lends its unrolled height.
            note->setUnrolledSize(QSize(
                previous->width(), previous->state() == 0 ? previous->h() : previous->height()));
        } else {
            // An empty or too small size in the settings gives the smallest note.
            note->setUnrolledSize(QSize(qMax(MinimumNoteSide, s.number(SettingKey::edW)),
                                        qMax(MinimumNoteSide, s.number(SettingKey::edH))));
        }
        if (s.choice(SettingKey::rgScreenPosition) == 1)
            note->move(s.number(SettingKey::edX), s.number(SettingKey::edY));
        else
            centreInWorkArea(note);
        int colour = 1;
        if (previous)
            colour =
                s.choice(SettingKey::rgColor) == 0 ? previous->lbTag() % 4 + 1 : previous->lbTag();
        note->setColor(colour);

        note->show();
        note->setRollState(-1);
        note->setTopMost(s.choice(SettingKey::rgStyle) == 0);
        // The content of a new note: text only.
        note->getObject();
        if (!note->saveParams())
            pDB->raiseLastError();
        transaction.commit();
    } catch (...) {
        if (note)
            forget(note);
        throw;
    }
    m_last = note;
    note->activateNote();
    addToMenu(note);
    note->setButtonPanel(true, true);
    return note;
}

TfSObject *NoteList::loadNote(TDataSet &ds, bool welcome)
{
    TfSObject *note = CreateObject(true);
    // A window coming back from the archive shows what its row holds: it writes nothing back
    // while it is built and shown.
    std::optional<TfSObject::SavesSuspended> restoring;
    if (m_restoring)
        restoring.emplace(*note);
    note->loadFromRow(ds, [&] {
        if (welcome) {
            centreInWorkArea(note);
            m_settings.set(SettingKey::rgPalette, 1);
            setReColors(m_settings);
            emit welcomeNoteLoaded();
        }
    });
    addToMenu(note);
    note->show();
    return note;
}

void NoteList::loadObjects()
{
    m_settings.getParams();
    setReColors(m_settings);
    const bool firstStart = isFirstStart(m_settings);
    QList<TfSObject *> welcomed;
    if (noteCount() == 0) {
        NewSObject();
    } else {
        deleteUnnamedNotes();
        const auto ds = desktopNotes();
        while (!ds->Eof()) {
            const bool welcome =
                firstStart && TfSObject::rowAttribute(*ds, "nid_typeobj", 1) == WelcomeNote;
            TfSObject *note = loadNote(*ds, welcome);
            if (welcome)
                welcomed.append(note);
            ds->Next();
        }
    }
    if (firstStart)
        endFirstStart(welcomed);
}

void NoteList::endFirstStart(const QList<TfSObject *> &welcomed)
{
    // The welcome note stays where the person saw it, and from now on where it is put; the
    // marker goes with it, so that no later start treats the note again.
    try {
        Transaction transaction(*pDB);
        for (const TfSObject *note : welcomed)
            storePlace(transaction, note->id(), note->pos());
        transaction.run(QStringLiteral("delete from params where cName=?"), TVals{FirstStartRow});
        transaction.commit();
    } catch (const EDamagedDatabase &) {
        throw;
    } catch (const EDatabaseError &e) {
        // Nothing of the person's is lost: the next start that can write ends the first one.
        qCWarning(lcShell, "the end of the first start could not be stored: %s", e.what());
    }
}

void NoteList::addToMenu(TfSObject *note)
{
    QAction *top = m_menu->actions().value(0);
    if (!m_separator) {
        m_separator = new QAction(m_menu);
        m_separator->setSeparator(true);
        m_separator->setData(SeparatorTag);
        m_menu->insertAction(top, m_separator);
    }
    const QString firstLine = note->sObject() ? note->sObject()->getFirstLine() : QString();
    auto *item = new QAction(firstLine.isEmpty() ? QStringLiteral("Без имени") : firstLine, m_menu);
    const int tag = m_menuTag++;
    item->setData(tag);
    if (note->lbTag() >= 1 && note->lbTag() <= 4)
        item->setIcon(Glyphs::colorSwatch(note->lbTag()));
    connect(item, &QAction::triggered, this, [this, item] { ObjClick(item); });
    m_menu->insertAction(m_menu->actions().value(0), item);
    note->attachToTrayEntry(tag);
}

void NoteList::ObjClick(QAction *item)
{
    const int tag = item->data().toInt();
    for (TfSObject *note : std::as_const(m_list)) {
        if (note->Tag() == tag)
            note->activateNote();
    }
}

QAction *NoteList::menuItem(int tag) const
{
    if (!m_menu)
        return nullptr;
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *action : actions) {
        if (action != m_separator && action->data().isValid() && action->data().toInt() == tag)
            return action;
    }
    return nullptr;
}

bool NoteList::closeNotesAtExit(bool canAsk)
{
    m_retry->stop();
    if (m_textKept) {
        freeAll();
        return true;
    }
    m_closing = true;
    // Nothing typed is lost at exit: every open note saves before it is freed, and what cannot
    // be saved is said, tried again, and at last left in a plain file.
    const QDeadlineTimer giveUp(UnattendedRetryMs);
    for (;;) {
        const QDeadlineTimer round(
            qMin<qint64>(ExitSaveWaitMs, canAsk ? ExitSaveWaitMs : giveUp.remainingTime()));
        reopenIfReadOnly();
        const ExitFailure failure = saveAllAtExit(round);
        if (failure.count == 0)
            break;
        if (failure.damaged) {
            if (!canAsk) {
                leaveUnsavedText(QString());
                break;
            }
            stayOpen();
            emit damagedFileMet();
            return false;
        }
        if (!canAsk) {
            if (!giveUp.hasExpired()) {
                QThread::msleep(200);
                continue;
            }
            leaveUnsavedText(QString());
            break;
        }
        // The question names the place that can take the text now.
        const QString folder =
            SaveTrouble::rescueFolder(rescueFolders(), SaveTrouble::rescueText(unsavedTexts()));
        const QString place = folder.isEmpty() ? QString() : SaveTrouble::rescueFile(folder);
        const int answer = Boxes::choose(
            SaveTrouble::exitQuestion(failure.count, pDB->base, failure.why, place) +
                failure.detail,
            {SaveTrouble::tryAgainButton(), SaveTrouble::quitAnywayButton()}, Boxes::Kind::Warning);
        if (answer == 0)
            continue;
        // Closed without an answer: the program goes on as it was, and nothing is written.
        if (answer < 0 || !leaveUnsavedTextAsTold(folder)) {
            stayOpen();
            return false;
        }
        break;
    }
    freeAll();
    m_closing = false;
    return true;
}

std::optional<QString> NoteList::keepUnsavedText(QString *error)
{
    m_retry->stop();
    const QScopedValueRollback<bool> closing(m_closing, true);
    QString file;
    if (saveAllAtExit(QDeadlineTimer(ExitSaveWaitMs)).count > 0) {
        file = leaveUnsavedText(QString(), error);
        if (file.isEmpty()) {
            if (!m_failureCause.isEmpty())
                m_retry->start();
            return std::nullopt;
        }
    }
    m_textKept = true;
    return file;
}

void NoteList::stayOpen()
{
    m_closing = false;
    if (!m_failureCause.isEmpty())
        m_retry->start();
}

NoteList::ExitFailure NoteList::saveAllAtExit(QDeadlineTimer deadline)
{
    ExitFailure failure;
    for (TfSObject *note : std::as_const(m_list)) {
        try {
            // Behind another program's lock the whole round waits until the deadline at most,
            // not the usual wait for every note.
            const auto bounded = boundedWait(int(qMax<qint64>(0, deadline.remainingTime())));
            note->saveAtExit();
        } catch (const std::exception &e) {
            qCWarning(lcShell, "note %d could not be saved: %s", note->id(), e.what());
            if (!note->hasUnsavedText())
                continue;
            ++failure.count;
            failure.damaged = failure.damaged || dynamic_cast<const EDamagedDatabase *>(&e);
            if (failure.why.isEmpty()) {
                const auto *store = dynamic_cast<const EDatabaseError *>(&e);
                const int code = store ? store->code() : 0;
                failure.why = Failure::reason(code, QString::fromUtf8(e.what()));
                failure.detail = Failure::detail(code, QString::fromUtf8(e.what()));
            }
        }
    }
    return failure;
}

QStringList NoteList::rescueFolders()
{
    // Beside the database first; the home folder when the program folder cannot take it.
    return {exePath, QDir::homePath()};
}

QList<SaveTrouble::UnsavedText> NoteList::unsavedTexts() const
{
    QList<SaveTrouble::UnsavedText> texts;
    for (const TfSObject *note : std::as_const(m_list)) {
        if (note->hasUnsavedText())
            texts.append(
                {note->id(), note->sObject()->getFirstLine(), note->sObject()->plainText()});
    }
    return texts;
}

QString NoteList::leaveUnsavedText(const QString &firstFolder, QString *error)
{
    const QList<SaveTrouble::UnsavedText> texts = unsavedTexts();
    const QByteArray text = SaveTrouble::rescueText(texts);
    QStringList folders = rescueFolders();
    if (!firstFolder.isEmpty()) {
        folders.removeAll(firstFolder);
        folders.prepend(firstFolder);
    }
    QString why;
    for (const QString &folder : std::as_const(folders)) {
        const QString file = SaveTrouble::rescueFile(folder);
        if (SaveTrouble::writeRescue(folder, text, &why)) {
            qCWarning(lcShell, "the text of %lld unsaved note(s) is in %s", qlonglong(texts.size()),
                      qPrintable(file));
            return file;
        }
        qCWarning(lcShell, "%s: %s", qPrintable(file), qPrintable(why));
    }
    qCCritical(lcShell, "the unsaved text could not be kept anywhere: %s", qPrintable(why));
    if (error)
        *error = why;
    return QString();
}

bool NoteList::leaveUnsavedTextAsTold(const QString &folder)
{
    // The person was told that the text would be lost.
    if (folder.isEmpty())
        return true;
    QString why;
    const QString written = leaveUnsavedText(folder, &why);
    if (written.isEmpty()) {
        Boxes::message(SaveTrouble::notRescued(SaveTrouble::rescueFile(folder), why));
        return false;
    }
    if (written != SaveTrouble::rescueFile(folder))
        Boxes::message(SaveTrouble::rescuedElsewhere(written), Boxes::Kind::Information);
    return true;
}

void NoteList::autoSaveFailed(int code, const QString &message)
{
    if (m_closing)
        return;
    m_retry->start();
    // One message per cause while it lasts, whatever the number of notes and focus changes.
    const QString cause = code != 0 ? QString::number(code) : message;
    if (cause == m_failureCause)
        return;
    m_failureCause = cause;
    if (SaveTrouble::isDamage(code)) {
        emit damagedFileMet();
        return;
    }
    const QString text = SaveTrouble::autoSaveMessage(pDB->base, code, message);
    // Shown from the event loop, not from inside the save that failed (a focus change, a timer),
    // and without taking the keyboard: the person may be typing into the next note. A new cause
    // takes the place of the one told before.
    QTimer::singleShot(0, this, [this, text] {
        if (!m_closing && !m_failureCause.isEmpty())
            Boxes::notify(text, Boxes::Kind::Warning, QString(), SavesFailing);
    });
}

void NoteList::autoSaveSucceeded()
{
    endRetriesWhenNothingFails();
}

void NoteList::endRetriesWhenNothingFails()
{
    for (const TfSObject *note : std::as_const(m_list)) {
        if (note->saveFailed() && !note->isClosed())
            return;
    }
    m_failureCause.clear();
    m_retry->stop();
    // The text is saved: the notice that said it was not goes.
    Boxes::withdraw(SavesFailing);
}

void NoteList::retryFailedSaves()
{
    reopenIfReadOnly();
    // One failure ends the round: the cause still lasts, and waiting behind it note after note
    // would freeze the program.
    const QList<TfSObject *> notes = m_list;
    for (TfSObject *note : notes) {
        if (note->saveFailed() && !note->isClosed() && !note->saveAutomatically())
            return;
    }
}

QString NoteList::leaveToAnotherCopy(QString *error)
{
    const QString file = unsavedTexts().isEmpty() ? QString() : leaveUnsavedText(QString(), error);
    freeAll();
    return file;
}

void NoteList::freeAll()
{
    if (m_menu) {
        for (const auto &note : m_windows)
            note->delFromMenu(note->Tag());
    }
    m_list.clear();
    m_last = nullptr;
    m_windows.clear();
    // No note is left to save again.
    m_failureCause.clear();
    m_retry->stop();
}

bool NoteList::ask(const QString &message, const QString &caption)
{
    // Every note's question comes on the message form sized and captioned the same way.
    constexpr int QuestionWidth = 150;
    Ui::TfMesageDlg &ui = *fMesageDlg->ui;
    fMesageDlg->resize(QuestionWidth, fMesageDlg->height());
    ui.pnButtons->move(roundHalfEven(QuestionWidth / 2.0 - ui.pnButtons->width() / 2.0),
                       ui.pnButtons->y());
    ui.cxButton1->setText(langTexts.value(3003));
    ui.cxButton2->setText(langTexts.value(3004));
    return showMesageDlg(message, caption, false);
}

void NoteList::showHelp()
{
    fHelp->showHelp();
}

bool NoteList::openFile(const QString &path, QString *error)
{
    return m_shell.openFile(path, error);
}

void NoteList::showError(const QString &message)
{
    Boxes::message(message);
}

void NoteList::fileDamaged()
{
    emit damagedFileMet();
}

TfSObject *NoteList::restoreNote(TDataSet &ds)
{
    const size_t before = m_windows.size();
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    try {
        return loadNote(ds);
    } catch (...) {
        // A window half made stays no part of the list: at exit it would store itself as shown.
        if (m_windows.size() > before) {
            TfSObject *note = m_windows.back().get();
            note->delFromMenu(note->Tag());
            forget(note);
        }
        throw;
    }
}
