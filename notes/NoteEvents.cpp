// What the window does on its events: keys, activation (the focus-loss save), a change of
// size, a close that is not the program's own, and the mouse on the caption (moving), the grip
// (resizing), the buttons, the shortcut list and the slider.

#include "TfSObject.h"

#include "Guarded.h"
#include "NoteHost.h"
#include "NoteSizes.h"
#include "ProgramState.h"
#include "TFunctional.h"
#include "TRichEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>

namespace {

bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
           type == QEvent::MouseButtonRelease;
}

} // namespace

void TfSObject::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        // A Delete typed in the text edits the text. A rolled-up note shows no pictures, and
        // nothing a person cannot see is deleted.
        if (m_sObject && !m_sObject->funcobj->hasFocus() && !m_closed && m_state != 0) {
            event->accept();
            deleteSelectedPictures();
        }
        break;
    case Qt::Key_F1:
        event->accept();
        if (m_host)
            m_host->showHelp();
        break;
    case Qt::Key_F4:
        // Alt+F4 alone does nothing: only archiving and deleting close a note.
        if ((event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier)) ==
            Qt::AltModifier)
            event->accept();
        break;
    default:
        break;
    }
}

void TfSObject::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

bool TfSObject::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // A modal box of the program above the note: its answer brings the note back as it was.
        m_leftForBox = QApplication::activeModalWidget() != nullptr;
        // The focus-loss save.
        guarded([this] { WMActivate(false); });
        break;
    case QEvent::WindowActivate:
        showDragBar();
        takeKeyboard(std::exchange(m_leftForBox, false));
        break;
    case QEvent::Leave:
        // The pointer left the note, and with it the spot where the button panel opened.
        m_openedAt = QRect();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TfSObject::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_simpleMode)
        return;
    if (lvIcons)
        lvIcons->doItemsLayout();
    if (m_state == -1 && (width() < MinimumNoteSide || height() < MinimumNoteSide)) {
        resize(qMax(width(), MinimumNoteSide), qMax(height(), MinimumNoteSide));
        if (!m_gripDrag)
            saveAttributes();
        return;
    }
    update();
    if (objectsLoaded && !m_gripDrag)
        saveAttributes();
}

void TfSObject::closeEvent(QCloseEvent *event)
{
    // Only the program's own archive and delete close a note; Alt+F4 or the window manager's
    // close would leave it without a way back.
    if (m_programClose)
        event->accept();
    else
        event->ignore();
}

bool TfSObject::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!m_openedAt.isNull() && (watched == lbCaption || watched->parent() == pnBTNs)) {
        // The pointer left the spot where the panel opened: from now on a press there counts.
        if (type == QEvent::Enter &&
            !m_openedAt.contains(static_cast<QEnterEvent *>(event)->globalPosition().toPoint()))
            m_openedAt = QRect();
        else if (type == QEvent::Leave && watched == bClose)
            m_openedAt = QRect();
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        !pressCounts(watched, event))
        return true;
    if (watched == bColor || watched == bOpens || watched == bClose) {
        if (type == QEvent::Enter)
            thisMouse = true;
        else if (type == QEvent::Leave)
            thisMouse = false;
    } else if (watched == lbCaption && isMouseEvent(type)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress) {
            mDown = true;
            m_moved = false;
            m_dragOffset = mouse->globalPosition().toPoint() - pos();
        } else if (type == QEvent::MouseMove && mDown) {
            move(mouse->globalPosition().toPoint() - m_dragOffset);
            m_moved = true;
        } else if (type == QEvent::MouseButtonRelease) {
            // The new place is stored once, when the move ends.
            if (mDown && m_moved)
                saveAttributes();
            mDown = false;
        }
    } else if (watched == Image1 && isMouseEvent(type)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress) {
            mDown = true;
            m_gripDrag = true;
        } else if (type == QEvent::MouseMove && mDown) {
            const QPoint p = mouse->position().toPoint();
            resize(width() + p.x(), height() + p.y());
        } else if (type == QEvent::MouseButtonRelease) {
            mDown = false;
            if (height() < 40)
                resize(width(), 40);
            setlvIconsHeight();
            // The new size is stored once, when the drag ends, as a move stores its place.
            if (m_gripDrag) {
                m_gripDrag = false;
                if (objectsLoaded)
                    saveAttributes();
            }
        }
    } else if (watched == lvIcons && type == QEvent::Resize) {
        setlvIconsHeight();
    } else if (lvIcons && watched->parent() == lvIcons && type == QEvent::Resize) {
        // The list's viewport.
        lvIcons->doItemsLayout();
    } else if (watched == Panel2 && type == QEvent::Resize) {
        fitStrip();
    } else if (watched == Panel5 && type == QEvent::Enter) {
        smTrackBar->show();
    } else if (watched == smTrackBar && type == QEvent::Leave) {
        smTrackBar->hide();
    }
    return QWidget::eventFilter(watched, event);
}
