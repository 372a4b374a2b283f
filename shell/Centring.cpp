#include "Centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QRect workArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Waits for the window's first exposure, when the window manager has framed it, then places it
// by its real frame and goes.
class CentreWhenFramed : public QObject
{
public:
    explicit CentreWhenFramed(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window && m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            placeInWorkArea(m_window->windowHandle()->frameMargins());
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The frame's size is taken from the window manager itself: the widget's own idea of its
    // frame may still be the empty one of before the showing.
    void placeInWorkArea(const QMargins &frame)
    {
        const QRect area = workArea();
        const QSize size = m_window->size().boundedTo(area.size().shrunkBy(frame));
        QRect outer(QPoint(), size.grownBy(frame));
        outer.moveCenter(area.center());
        const QPoint topLeft(qMax(outer.left(), area.left()), qMax(outer.top(), area.top()));
        m_window->setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), size));
    }

    QPointer<QWidget> m_window;
};

} // namespace

void centreInWorkArea(QWidget *window)
{
    const QRect area = workArea();
    if (area.isNull())
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(qMax(frame.left(), area.left()), qMax(frame.top(), area.top()));
}

void centreInWorkAreaFramed(QWidget *window)
{
    centreInWorkArea(window);
    const QWindow *handle = window->windowHandle();
    if (handle && !handle->isExposed() && handle->frameMargins().isNull())
        new CentreWhenFramed(window);
}
