#include "Centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreInWorkArea(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(qMax(frame.left(), area.left()), qMax(frame.top(), area.top()));
}
