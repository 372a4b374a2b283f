#include "TMain.h"

#include "Forms.h"
#include "Glyphs.h"
#include "HotKeys.h"
#include "Lang.h"
#include "ProgramValues.h"
#include "TApplication.h"
#include "TpDB.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfHelp.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TrayIcon.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

TMain *Main = nullptr;
QList<TfSObject *> listSObjects;
TfSObject *fSObject = nullptr;
TfSObject *lastSObject = nullptr;
bool objectsLoaded = false;
std::array<TColor, 5> colors{};
int menuTag = 0;

namespace {
constexpr int KeyN = 0x4E;
constexpr int KeyA = 0x41;
constexpr int KeyZ = 0x5A;
} // namespace

TMain::TMain(std::unique_ptr<HotKeys> hotKeys, QWidget *parent)
    : QWidget(parent)
    , m_hotKeys(std::move(hotKeys))
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Main"));
    FormCreate();
}

TMain::~TMain()
{
    FormDestroy();
}

void TMain::createTrayMenu()
{
    TrayPopupMenu = new QMenu(this);
    TrayPopupMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    auto add = [this](const char *name, const QString &caption, const QString &shortcut = QString()) {
        QAction *action = TrayPopupMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut)); // shown only: the keys are global
        return action;
    };
    New1 = add("New1", QStringLiteral("Новый"), QStringLiteral("Ctrl+Alt+N"));
    mnuMainArh = add("mnuMainArh", QStringLiteral("Архив"), QStringLiteral("Ctrl+Alt+A"));
    mnuMainArh->setVisible(false);
    mnuOptions = add("mnuOptions", QStringLiteral("Настройки"));
    N2 = TrayPopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Autorun = add("Autorun", QStringLiteral("Автозапуск"));
    Autorun->setCheckable(true);
    N1 = TrayPopupMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mnuHelp = add("mnuHelp", QStringLiteral("Справка"));
    mnuAbout = add("mnuAbout", QStringLiteral("О программе"));
    ExitItem = add("ExitItem", QStringLiteral("Выход"));

    connect(New1, &QAction::triggered, this, &TMain::New1Click);
    connect(mnuMainArh, &QAction::triggered, this, &TMain::mnuMainArhClick);
    connect(mnuOptions, &QAction::triggered, this, &TMain::mnuOptionsClick);
    connect(Autorun, &QAction::triggered, this, &TMain::AutorunClick);
    connect(mnuHelp, &QAction::triggered, this, &TMain::mnuHelpClick);
    connect(mnuAbout, &QAction::triggered, this, &TMain::mnuAboutClick);
    connect(ExitItem, &QAction::triggered, this, &TMain::ExitItemClick);

    for (int n = 1; n <= 4; ++n)
        imlColors.append(Glyphs::colorSwatch(n));
}

void TMain::createGlyphHolders()
{
    auto holder = [this](const QString &name, const QPixmap &picture) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setIcon(QIcon(picture));
        button->setFixedSize(18, 18);
        button->hide();
        return button;
    };
    for (int n = 1; n <= 4; ++n)
        bColor[n] = holder(QStringLiteral("bColor%1").arg(n), Glyphs::colorButton(n));
    bTopMost1 = holder(QStringLiteral("bTopMost1"), Glyphs::topMost(false));
    bTopMost2 = holder(QStringLiteral("bTopMost2"), Glyphs::topMost(true));
    bOpens1 = holder(QStringLiteral("bOpens1"), Glyphs::opens(false));
    bOpens2 = holder(QStringLiteral("bOpens2"), Glyphs::opens(true));
    bExpress1 = holder(QStringLiteral("bExpress1"), Glyphs::express(false));
    bExpress2 = holder(QStringLiteral("bExpress2"), Glyphs::express(true));
    imgSplitter = new QLabel(this);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setPixmap(Glyphs::splitter());
    imgSplitter->setAlignment(Qt::AlignCenter);
    imgSplitter->hide();
}

void TMain::FormCreate()
{
    createTrayMenu();
    createGlyphHolders();

    // 1. The archive item is hidden in the form's design.
    mnuMainArh->setVisible(true);

    // 2. Hot keys.
    if (!m_hotKeys)
        m_hotKeys = createHotKeys();
    m_hotKeys->setParent(this);
    connect(m_hotKeys.get(), &HotKeys::activated, this, [this](int modifiers, int key) {
        // Hot keys arrive outside the normal event dispatch: report errors here.
        TApplication::guarded([&] { WMHotKey(modifiers, key); });
    });
    m_hotKeys->registerKeys();

    // 3. Caption a later start looks for. The native window is made (never shown) so the
    //    caption exists on the desktop as the program's one hidden window.
    setWindowTitle(QStringLiteral("Pinlet"));
    winId();

    // 4.
    objectsLoaded = false;

    // 5. Tray icon; a desktop without a tray leaves the program to its hot keys.
    m_tray = new TrayIcon(this);
    m_tray->setIcon(Glyphs::appIcon());
    m_tray->setToolTip(QCoreApplication::applicationName());
    m_tray->setMenu(TrayPopupMenu);
    m_tray->show();

    // 6. Autostart.
    Autorun->setChecked(m_autostart.exists());

    // 7.
    listSObjects.clear();

    // 8. Data store.
    pDB->engine = QStringLiteral("msaccess");
    pDB->base = exePath + QStringLiteral("tackly.mdb");
    pDB->tryToConnect(true);

    // 9. The new-note data set, open for the whole run.
    qNewObj = std::make_unique<TDataSet>(pDB->Connection);
    qNewObj->CommandText = QStringLiteral("select * from objects");
    qNewObj->Open();

    // 10.
    noSaveParams = false;
    menuTag = 1;
}

void TMain::FormDestroy()
{
    if (m_hotKeys)
        m_hotKeys->unregisterKeys();
    if (m_tray)
        m_tray->hide();
}

void TMain::WMHotKey(int modifiers, int virtualKey)
{
    if (modifiers != HotKeys::ModCtrlAlt)
        return;
    if (virtualKey == KeyN)
        NewSObject();
    if (virtualKey == KeyA && fArchive) {
        fArchive->show();
        fArchive->raise();
        fArchive->activateWindow();
    }
    if (virtualKey == KeyZ)
        close();
}

void TMain::secondStart(const QString &argument)
{
    // Only the first such start renames the window; nothing is shown or brought forward.
    if (!argument.isEmpty() && windowTitle() == QLatin1String("Pinlet"))
        setWindowTitle(argument);
}

void TMain::mnuMainArhClick()
{
    fArchive->show();
    fArchive->raise();
    fArchive->update();
}

void TMain::mnuOptionsClick()
{
    fOptions->show();
    fOptions->raise();
    fOptions->activateWindow();
}

void TMain::AutorunClick()
{
    // The check follows the entry only when the change really happened.
    const bool wasOn = m_autostart.exists();
    QString error;
    const bool ok = wasOn ? m_autostart.disable(&error)
                          : m_autostart.enable(QCoreApplication::applicationFilePath(), &error);
    Autorun->setChecked(ok ? !wasOn : wasOn);
    if (!ok)
        QMessageBox::warning(nullptr, QCoreApplication::applicationName(), error);
}

void TMain::mnuHelpClick()
{
    fHelp->show();
    fHelp->raise();
}

void TMain::mnuAboutClick()
{
    fAbout->exec();
}

void TMain::ExitItemClick()
{
    close();
}

void TMain::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        FormClose();
        QCoreApplication::quit();
    }
    event->accept();
}

void TMain::FormClose()
{
    if (fArchive)
        fArchive->close();
    objectsLoaded = false;
    closeNotesAtExit();
}
