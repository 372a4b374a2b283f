// How a note leaves the desktop: archived (stored, then sliding off the screen), deleted with
// its rows, or closed. From then on it saves nothing.

#include "TfSObject.h"

#include "Lang.h"
#include "NoteRows.h"
#include "NoteWindowHelpers.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TRichEdit.h"
#include "TpDB.h"
#include "Transaction.h"

#include <QPropertyAnimation>
#include <QTextDocument>
#include <QTimer>

using NoteWindow::virtualScreenHeight;

int TfSObject::slideDuration = 250;

bool TfSObject::isEmptyNote() const
{
    return m_typeObject == 1 && m_sObject && m_sObject->funcobj->document()->isEmpty();
}

void TfSObject::bArchiveClick()
{
    if (m_closed || !m_sObject)
        return;
    if (isEmptyNote()) {
        removeNote();
        return;
    }
    if (!storeArchived())
        return;
    delFromMenu(m_Tag);
    stopSaving();
    slideAway();
}

bool TfSObject::storeArchived()
{
    const QString headBefore = m_head;
    m_head = m_sObject->getFirstLine();
    m_arch = 1;
    try {
        // Stored at the place the note has before it slides away, whatever saving is chosen.
        Transaction transaction(*pDB);
        saveShortCuts();
        // A text nobody changed stays as it is stored, whatever the program could read of it.
        if (m_sObject->funcobj->document()->isModified())
            m_sObject->saveData();
        if (!saveParams())
            pDB->raiseLastError();
        transaction.commit();
    } catch (const std::exception &e) {
        m_arch = 0;
        m_head = headBefore;
        storeFailed(e);
        return false;
    }
    m_sObject->funcobj->document()->setModified(false);
    return true;
}

void TfSObject::slideAway()
{
    // The slide ends where saveParams knows a note slid away: at the virtual screen's height.
    const QPoint end(x(), qMax(y(), virtualScreenHeight().value_or(y())));
    if (slideDuration <= 0) {
        move(end);
        finishClose();
        return;
    }
    slide = new QPropertyAnimation(this, "pos", this);
    slide->setObjectName(QStringLiteral("slide"));
    slide->setDuration(slideDuration);
    slide->setStartValue(pos());
    slide->setEndValue(end);
    connect(slide, &QPropertyAnimation::finished, this, &TfSObject::finishClose);
    slide->start();
}

void TfSObject::bCloseClick()
{
    if (m_closed || !m_sObject)
        return;
    if (m_settings.choice(SettingKey::rgToDeleteArchive) == 0 &&
        !ask(langTexts.value(3001), QStringLiteral("Tackly")))
        return;
    removeNote();
}

bool TfSObject::removeNote()
{
    const SavesSuspended noSave(*this);
    try {
        deleteNoteRows(m_id);
    } catch (const std::exception &e) {
        storeFailed(e);
        return false;
    }
    delFromMenu(m_Tag);
    stopSaving();
    finishClose();
    return true;
}

void TfSObject::FormClose()
{
    // The last focus-loss save of a note closed while it was being used.
    if (!m_closed && isActiveWindow())
        WMActivate(false);
    stopSaving();
    finishClose();
}

void TfSObject::stopSaving()
{
    m_closed = true;
    saveTimer->stop();
    idleSaveTimer->stop();
    setAcceptDrops(false);
    pnBTNs->setEnabled(false);
}

void TfSObject::finishClose()
{
    m_programClose = true;
    hide();
    emit closed();
}
