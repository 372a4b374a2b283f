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

// The window of the size it has, framed by frame, in the middle of the work area.
void placeInWorkArea(QWidget *window, const QMargins &frame)
{
    const QRect area = workArea();
    if (area.isEmpty())
        return;
    const QSize size = window->size().boundedTo(area.size().shrunkBy(frame));
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(area.center());
    const QPoint topLeft(qMax(outer.left(), area.left()), qMax(outer.top(), area.top()));
    window->setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), size));
}

// The frame the window had when it was last framed (the widget keeps its extents), or none.
QMargins lastFrame(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(qMax(0, inner.left() - outer.left()), qMax(0, inner.top() - outer.top()),
                    qMax(0, outer.right() - inner.right()),
                    qMax(0, outer.bottom() - inner.bottom()));
}

const char *const WaitingName = "centreWhenFramed";

// Waits for the window's first exposure of this showing, when the window manager has framed
// it, then places it by its real frame and goes.
class CentreWhenFramed : public QObject
{
public:
    explicit CentreWhenFramed(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QLatin1String(WaitingName));
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window && m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            // The frame's size is taken from the window manager itself.
            placeInWorkArea(m_window, m_window->windowHandle()->frameMargins());
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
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
    placeInWorkArea(window, lastFrame(window));
    const QWindow *handle = window->windowHandle();
    if (!handle || handle->isExposed())
        return;
    // One at a time: a showing that never came to the screen left its own waiting.
    if (!window->findChild<QObject *>(QLatin1String(WaitingName), Qt::FindDirectChildrenOnly))
        new CentreWhenFramed(window);
}
