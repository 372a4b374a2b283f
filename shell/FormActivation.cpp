#include "FormActivation.h"

#include "Boxes.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

FormActivation::FormActivation(QWidget *form)
    : QObject(form)
    , m_form(form)
{
    // Which of the program's windows was active last decides whether an activation counts.
    qApp->installEventFilter(this);
}

bool FormActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form && event->type() == QEvent::Show && !event->spontaneous()) {
        m_shown = true;
    } else if (watched == m_form &&
               (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide)) {
        m_active = false;
    } else if (event->type() == QEvent::WindowActivate && watched->isWidgetType() &&
               static_cast<QWidget *>(watched)->isWindow()) {
        if (Boxes::isBox(watched)) {
            m_afterBox = true;
            return QObject::eventFilter(watched, event);
        }
        // Coming back from another program, the form was the program's active one all along.
        // So it was behind a box, which only stands above it for a moment: otherwise the box of
        // a failed read of the archive would bring on the next read, and its box, without end.
        // A window manager may activate the form twice on its way back from a box.
        if (watched == m_form && std::exchange(m_active, true))
            return QObject::eventFilter(watched, event);
        const bool afterBox = std::exchange(m_afterBox, false);
        const bool counts = watched == m_form && (m_shown || m_lastActive != m_form);
        m_lastActive = static_cast<QWidget *>(watched);
        if (counts) {
            m_shown = false;
            emit activated();
        } else if (watched == m_form && !afterBox) {
            emit returned();
        }
    }
    return QObject::eventFilter(watched, event);
}
