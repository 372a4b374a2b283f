#include "TrayIcon.h"

#include <QCursor>
#include <QMenu>

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
{
    // No context menu is given to QSystemTrayIcon: the right click is handled here, the same way
    // on every kind of notification area.
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void TrayIcon::setToolTip(const QString &toolTip)
{
    m_icon->setToolTip(toolTip);
}

void TrayIcon::setMenu(QMenu *menu)
{
    m_menu = menu;
}

QMenu *TrayIcon::menu() const
{
    return m_menu;
}

bool TrayIcon::show()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon->show();
    return true;
}

void TrayIcon::hide()
{
    m_icon->hide();
}

bool TrayIcon::isVisible() const
{
    return m_icon->isVisible();
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Context || !m_menu)
        return;
    const QPoint pos = QCursor::pos();
    emit menuRequested(pos);
    if (m_menu)
        m_menu->popup(pos);
}
