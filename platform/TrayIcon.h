#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;

// The program's icon in the notification area. Only a right click does something: it opens the
// shell's menu at the cursor. A left click or a double click does nothing.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    void setIcon(const QIcon &icon);
    void setToolTip(const QString &toolTip);
    // The menu stays the caller's; a menu deleted later is simply not opened.
    void setMenu(QMenu *menu);
    QMenu *menu() const;

    // False when the desktop has no notification area; the icon is then not shown.
    bool show();
    void hide();
    bool isVisible() const;

    // What a click on the icon does; the system tray icon's activations arrive here.
    void activate(QSystemTrayIcon::ActivationReason reason);

signals:
    void menuRequested(const QPoint &globalPos);

private:
    QSystemTrayIcon *m_icon;
    QPointer<QMenu> m_menu;
};
