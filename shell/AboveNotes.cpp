#include "AboveNotes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

AboveNotes::AboveNotes(QWidget *dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    dialog->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &AboveNotes::focusWindowChanged);
}

bool AboveNotes::eventFilter(QObject *watched, QEvent *event)
{
    // Shown in the top layer already: it is about to be activated.
    if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous())
        setAbove(true);
    return QObject::eventFilter(watched, event);
}

void AboveNotes::focusWindowChanged(QWindow *focus)
{
    if (focus && focus == m_dialog->windowHandle())
        setAbove(true);
    else if (!focus || focus->modality() == Qt::NonModal)
        setAbove(false);
}

void AboveNotes::setAbove(bool above)
{
    QWindow *window = m_dialog->windowHandle();
    if (!window || window->flags().testFlag(Qt::WindowStaysOnTopHint) == above)
        return;
    // On the window itself: the widget's own flags would hide and show it again.
    window->setFlag(Qt::WindowStaysOnTopHint, above);
    if (above && m_dialog->isVisible())
        m_dialog->raise();
}
