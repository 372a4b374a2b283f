/*
 * Checks that TrayIcon opens its menu on a right click and on no other click, and that it copes
 * with a deleted menu and with a desktop that has no notification area. Each test gets a new QMenu
 * with one Exit action and a new TrayIcon given that menu, and both are dropped again after the
 * test.
 */
#include "TrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestTrayIcon : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_menu = std::make_unique<QMenu>();
        m_menu->setObjectName(QStringLiteral("TrayPopupMenu"));
        m_menu->addAction(QStringLiteral("Exit"));
        m_tray = std::make_unique<TrayIcon>();
        m_tray->setMenu(m_menu.get());
    }
    void cleanup()
    {
        // The tray goes before the menu, so it never holds a menu that is already gone;
        // menuDeletedByItsOwner covers the other order.
        m_tray.reset();
        m_menu.reset();
    }

    void rightClickOpensMenuAtCursor()
    {
        QSignalSpy requested(m_tray.get(), &TrayIcon::menuRequested);
        m_tray->activate(QSystemTrayIcon::Context);
        QTRY_VERIFY(m_menu->isVisible());
        QCOMPARE(requested.count(), 1);
        // The point carried by menuRequested must equal the cursor position read here, so the
        // cursor must stay still during the test.
        QCOMPARE(requested.at(0).at(0).toPoint(), QCursor::pos());

        // A second right click opens it again; this one arrives as the desktop sends it.
        m_menu->hide();
        // The TrayIcon keeps its QSystemTrayIcon as a child object, and emitting that child's
        // signal takes the same path as a real click.
        auto *icon = m_tray->findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        emit icon->activated(QSystemTrayIcon::Context);
        QTRY_VERIFY(m_menu->isVisible());
        QCOMPARE(requested.count(), 2);
    }

    void otherClicksDoNothing_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::newRow("left click") << QSystemTrayIcon::Trigger;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick;
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick;
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown;
    }
    void otherClicksDoNothing()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QSignalSpy requested(m_tray.get(), &TrayIcon::menuRequested);
        emit m_tray->findChild<QSystemTrayIcon *>()->activated(reason);
        // Lets any queued reaction run, so a menu shown late would still fail the check.
        QCoreApplication::processEvents();
        QVERIFY(!m_menu->isVisible());
        QCOMPARE(requested.count(), 0);
    }

    void menuDeletedByItsOwner()
    {
        m_menu.reset();
        QCOMPARE(m_tray->menu(), nullptr);
        // With no menu left, a right click must simply return.
        m_tray->activate(QSystemTrayIcon::Context);
    }

    void noNotificationAreaNoIcon()
    {
        // The offscreen platform has none, unless the session offers one over D-Bus.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this session has a notification area");
        QVERIFY(!m_tray->show());
        QVERIFY(!m_tray->isVisible());
    }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TrayIcon> m_tray;
};

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
