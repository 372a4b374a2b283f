// The note's content in the window (getObject, its title, the keyboard in its text) and its
// saves: the attributes into its row (saveParams), the text and shortcuts on focus loss, after
// typing, by the timer and at exit.

#include "TfSObject.h"

#include "Errors.h"
#include "NoteHost.h"
#include "NoteRows.h"
#include "NoteSizes.h"
#include "NoteWindowHelpers.h"
#include "NotesLog.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TRichEdit.h"
#include "TfFunctional.h"
#include "TpDB.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSlider>
#include <QTextDocument>
#include <QTimer>

using NoteWindow::virtualScreenHeight;

int TfSObject::idleSaveDelay = 2000;

std::function<qint64()> TfSObject::steadyClock = [] {
    static const QElapsedTimer started = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return started.elapsed();
};

namespace {

constexpr int HeadLength = 255;

// The first line as the head column holds it: at most 255 characters, never half a pair.
QString cutHead(const QString &line)
{
    if (line.size() <= HeadLength)
        return line;
    int length = HeadLength;
    if (line.at(length - 1).isHighSurrogate())
        --length;
    return line.left(length);
}

} // namespace

void TfSObject::getObject()
{
    if (m_typeObject == 0)
        m_typeObject = 1;
    m_sObject = new TFunctional(m_typeObject, m_settings);
    m_sObject->typeObject = m_typeObject;
    QWidget *editor = m_sObject->funcobj;
    editor->setParent(Panel2);
    static_cast<QBoxLayout *>(Panel2->layout())->addWidget(editor, 1);
    editor->show();
    m_sObject->setColor(Panel2->palette().color(QPalette::Window));
    m_sObject->idObj = m_id;
    m_sObject->form->idObj = m_id;
    m_sObject->form->preview = m_simpleMode;
    if (!m_simpleMode)
        setAcceptDrops(true);
    iconExtensions.clear();
    m_imlIcons.clear();
    connect(m_sObject->funcobj->document(), &QTextDocument::contentsChanged, this,
            &TfSObject::textChanged);
    showTitle();
}

void TfSObject::showTitle()
{
    const QString line = m_sObject ? m_sObject->getFirstLine() : QString();
    setWindowTitle(line.isEmpty() ? QGuiApplication::applicationDisplayName() : line);
}

void TfSObject::focusText()
{
    // The archive's preview is a part of the archive's window, whose keyboard is its own.
    if (!m_sObject || m_closed || m_simpleMode)
        return;
    // Rolled up, the text is out of sight: the keyboard stays with the window, where a key
    // changes nothing that cannot be seen.
    if (m_state == 0) {
        setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    m_sObject->funcobj->setFocus(Qt::ActiveWindowFocusReason);
}

void TfSObject::takeKeyboard(bool backFromBox)
{
    // A picture that has the keyboard was selected for Delete: by the click that activated the
    // note, or before a box whose answer leaves everything as it was. It keeps the keyboard.
    const bool pictureKeeps = m_state != 0 && qobject_cast<PicturePanel *>(focusWidget()) &&
                              (backFromBox || QGuiApplication::mouseButtons() != Qt::NoButton);
    if (!pictureKeeps)
        focusText();
}

void TfSObject::activateNote()
{
    if (m_closed || m_simpleMode || isHidden())
        return;
    raise();
    activateWindow();
    focusText();
}

bool TfSObject::saveParams()
{
    if (savesSuspended() || !m_sObject || m_closed || m_simpleMode)
        return true;
    // The attributes are written again at their next change: no freeze behind a lock for them.
    const auto bounded = boundedWait(AutomaticSaveWaitMs);
    NoteAttributes values;
    values.w = width();
    values.h = height();
    values.l = x();
    values.t = y();
    values.cl = m_lbTag;
    values.tm = m_topmost;
    values.st = m_state;
    values.arch = m_arch;
    values.dtChange = QDateTime::currentDateTime();
    values.head = cutHead(m_head);
    values.ty = m_typeObject;
    values.PictureType = m_pictureType;
    // A strip height never stored stands for the usual 150 pixels, never 0.
    values.PictureHeight =
        m_sObject->form->PictureHeight > 0 ? m_sObject->form->PictureHeight : DefaultStripHeight;
    // A rolled-up note keeps its stored size and place; one at the screen's bottom edge keeps
    // its stored top and strip height.
    NoteColumns columns = NoteColumns::Attributes;
    if (m_state != 0) {
        columns = y() == virtualScreenHeight().value_or(-1) ? NoteColumns::AndSize
                                                            : NoteColumns::AndSizeAndTop;
    }
    return storeAttributes(m_id, values, columns);
}

void TfSObject::saveAttributes()
{
    if (savesSuspended() || !m_sObject || m_closed || m_simpleMode)
        return;
    // While saves fail, the host tries again with the rest; no wait behind the lock meanwhile.
    if (m_host && m_host->savesFailing()) {
        m_attributesUnsaved = true;
        m_saveFailed = true;
        return;
    }
    if (saveParams()) {
        m_attributesUnsaved = false;
        return;
    }
    m_attributesUnsaved = true;
    m_saveFailed = true;
    try {
        pDB->raiseLastError();
    } catch (const EDatabaseError &e) {
        qCWarning(lcNotes, "note %d: its attributes were not saved: %s", m_id, e.what());
        if (m_host)
            m_host->autoSaveFailed(e.code(), e.message());
    }
}

void TfSObject::saveContent()
{
    idleSaveTimer->stop();
    m_unsavedSince = -1;
    saveShortCuts();
    // A text nobody changed is never written again: its row keeps what it holds.
    if (!m_sObject->funcobj->document()->isModified())
        return;
    m_sObject->saveData();
    m_sObject->funcobj->document()->setModified(false);
    // The tray entry shows the first line as it was just stored.
    setCaptMenu(m_Tag);
}

void TfSObject::WMActivate(bool active)
{
    if (m_simpleMode || active)
        return;
    if (RtfSave && appStarted && m_sObject && !m_closed &&
        m_settings.choice(SettingKey::rgAutoSave) == 0) {
        setCaptMenu(m_Tag);
        autoSave();
    }
    RtfSave = true;
    if (smTrackBar)
        smTrackBar->hide();
}

void TfSObject::followSaveSetting()
{
    // Only saving every ten minutes needs the save timer.
    if (m_simpleMode || m_closed || m_settings.choice(SettingKey::rgAutoSave) != 1)
        saveTimer->stop();
    else if (!saveTimer->isActive())
        saveTimer->start();
}

void TfSObject::saveTimerTimer()
{
    if (m_simpleMode || m_closed || !m_sObject)
        return;
    if (m_settings.choice(SettingKey::rgAutoSave) == 1) {
        autoSave();
        setCaptMenu(m_Tag);
    }
}

void TfSObject::textChanged()
{
    if (!m_simpleMode)
        showTitle();
    // Only what the user changed counts; loading a note's text marks nothing as changed.
    if (m_simpleMode || m_closed || !appStarted || !m_sObject->funcobj->document()->isModified())
        return;
    // While saving fails, the program around the note tries again by itself.
    if (m_settings.choice(SettingKey::rgAutoSave) != 0 || m_saveFailed)
        return;
    const qint64 now = steadyClock();
    if (m_unsavedSince < 0)
        m_unsavedSince = now;
    // Steady typing never leaves the idle time to pass: the wait ends at the longest one.
    const qint64 left = LongestSaveWaitMs - (now - m_unsavedSince);
    idleSaveTimer->start(int(qBound<qint64>(0, left, qint64(idleSaveDelay))));
}

void TfSObject::idleSaveTimerTimer()
{
    if (m_simpleMode || m_closed || !m_sObject || m_settings.choice(SettingKey::rgAutoSave) != 0)
        return;
    autoSave();
}

void TfSObject::autoSave()
{
    if (m_host && m_host->savesFailing()) {
        m_saveFailed = true;
        return;
    }
    saveAutomatically();
}

bool TfSObject::saveAutomatically()
{
    if (m_simpleMode || m_closed || !m_sObject)
        return true;
    try {
        // Never long behind another program's lock: the person goes on working meanwhile.
        const auto bounded = boundedWait(AutomaticSaveWaitMs);
        saveContent();
        if (m_attributesUnsaved && !saveParams())
            pDB->raiseLastError();
        m_attributesUnsaved = false;
    } catch (const EDatabaseError &e) {
        m_saveFailed = true;
        qCWarning(lcNotes, "note %d was not saved: %s", m_id, e.what());
        if (m_host)
            m_host->autoSaveFailed(e.code(), e.message());
        return false;
    }
    m_saveFailed = false;
    if (m_host)
        m_host->autoSaveSucceeded();
    return true;
}

bool TfSObject::hasUnsavedText() const
{
    return !m_closed && !m_simpleMode && m_sObject && m_sObject->funcobj->document()->isModified();
}

void TfSObject::saveAtExit()
{
    if (m_closed || m_simpleMode || !m_sObject)
        return;
    saveContent();
    // Attributes are stored at every change: only those a failed save left behind go now.
    if (m_attributesUnsaved && !saveParams())
        pDB->raiseLastError();
    m_attributesUnsaved = false;
}
