#pragma once

#include "Autostart.h"
#include "HotKeys.h"
#include "Colors.h"
#include "TDataSet.h"

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class HotKeys;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class TfSObject;
class TrayIcon;

// One settings row held in memory.
struct TSParam
{
    int NID = 0;
    QString cName;
    QString cValue;
};

// The hidden main form: tray icon and menu, global hot keys, autostart, the glyphs that note
// windows copy onto their buttons, and the data set through which new notes are appended.
// Closing it ends the program.
class TMain : public QWidget
{
    Q_OBJECT
public:
    // hotKeys: the program's global keys; null means the desktop's own (X11 when available).
    explicit TMain(std::unique_ptr<HotKeys> hotKeys = nullptr, QWidget *parent = nullptr);
    ~TMain() override;

    // Tray menu. Note items stand above noteSeparator, the newest first.
    QMenu *TrayPopupMenu = nullptr;
    QAction *noteSeparator = nullptr; // tag 999; none until the first note item
    QAction *New1 = nullptr;
    QAction *mnuMainArh = nullptr;
    QAction *mnuOptions = nullptr;
    QAction *N2 = nullptr;
    QAction *Autorun = nullptr;
    QAction *N1 = nullptr;
    QAction *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *ExitItem = nullptr;
    QList<QIcon> imlColors; // swatch of colour n at index n - 1

    // Hidden glyph holders: note windows and the archive copy their pictures.
    std::array<QToolButton *, 5> bColor{}; // bColor[1] .. bColor[4]
    QToolButton *bTopMost1 = nullptr;
    QToolButton *bTopMost2 = nullptr;
    QToolButton *bOpens1 = nullptr;
    QToolButton *bOpens2 = nullptr;
    QToolButton *bExpress1 = nullptr;
    QToolButton *bExpress2 = nullptr;
    QLabel *imgSplitter = nullptr;

    std::unique_ptr<TDataSet> qNewObj; // the new-note data set

    // Global hot key: modifiers 3 (Ctrl+Alt) with the keys N, A or Z.
    void WMHotKey(int modifiers, int virtualKey);
    // A later start of the program handed over its first argument.
    void secondStart(const QString &argument);

    // Settings rows.
    void getParams();
    QString getParamByName(const QString &plang);
    QString setParamByName(const QString &plang, const QVariant &val);

    // Interface texts of the chosen language.
    void getCaptions();

    // Notes.
    void CreateObject(bool tolist);
    void NewSObject();
    void addToMenu();
    void ObjClick(QAction *item);
    void loadObjects();
    void setReColors();
    void New1Click();

    // Menu handlers.
    void mnuMainArhClick();
    void mnuOptionsClick();
    void AutorunClick();
    void mnuHelpClick();
    void mnuAboutClick();
    void ExitItemClick();

    HotKeys *hotKeys() const { return m_hotKeys.get(); }
    TrayIcon *trayIcon() const { return m_tray; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void createTrayMenu();
    void createGlyphHolders();

    std::unique_ptr<HotKeys> m_hotKeys;
    TrayIcon *m_tray = nullptr;
    Autostart m_autostart;
    bool m_closed = false;
};

// Program-wide values of the main form's unit.
extern TMain *Main;
extern QList<TfSObject *> listSObjects;
extern TfSObject *fSObject;
extern TfSObject *lastSObject;
extern bool objectsLoaded;
extern std::array<TColor, 5> colors; // colors[1] .. colors[4]: the current palette
extern int menuTag;

// Settings held in memory.
extern QList<TSParam> listParams;
extern QString fontName;
extern int fontSize;
extern TColor fontColor;
extern int fontBold;
extern int fontItalic;
extern int fontUnder;
extern int fontStrike;
