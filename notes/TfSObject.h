#pragma once

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QPropertyAnimation;
class QSlider;
class QTimer;
class QToolButton;
class NoteHost;
class Settings;
class TFunctional;
class TDataSet;
class TPSplitter;

// A note on the desktop: a frameless, semi-transparent window with a caption bar and buttons,
// its content (editor, shortcut icons, picture strip) and a bottom strip with the transparency
// slider and the size grip.
//
// Its code is split by concern; each group of declarations below names its file:
//   TfSObject.cpp      construction, controls and layout
//   NoteLoading.cpp    built from the note's row (start-up, restore, the archive's preview)
//   NoteSaving.cpp     content and saving: attributes, text and shortcuts, automatic saves
//   NoteShortcuts.cpp  the shortcut icon list
//   NoteControls.cpp   button panel, roll-up, on top, colour, transparency slider
//   NoteTrayEntry.cpp  the note's entry in the tray menu
//   NoteArchiving.cpp  archiving, deleting, closing
//   NotePictures.cpp   dropped pictures, deleting selected ones
//   NoteEvents.cpp     keys, activation, resizing, the mouse on caption, grip and buttons
class TfSObject : public QWidget
{
    Q_OBJECT
public:
    // ---- construction (TfSObject.cpp) ----

    // A note on the desktop, or the archive's preview of one: the content alone, read-only in
    // use, without caption bar, bottom strip, shortcuts or drag bar, and never saved.
    enum class Mode { Desktop, Preview };

    // settings: the program's settings, read while the note lives; host: the program around the
    // note (its tray entry, questions, help, opening files, error messages), or null for none.
    explicit TfSObject(Settings &settings, NoteHost *host = nullptr, Mode mode = Mode::Desktop,
                       QWidget *parent = nullptr);
    ~TfSObject() override;

    // While one lives, saveParams writes nothing for the note: a window built from its row
    // (restored from the archive) or a note whose rows are being deleted. Guards nest; one must
    // not outlive its note.
    class SavesSuspended
    {
    public:
        explicit SavesSuspended(TfSObject &note);
        ~SavesSuspended();
        SavesSuspended(const SavesSuspended &) = delete;
        SavesSuspended &operator=(const SavesSuspended &) = delete;

    private:
        TfSObject &m_note;
    };
    bool savesSuspended() const { return m_savesSuspended > 0; }

    Settings &settings() const { return m_settings; }

    // What the note is and shows (each field's meaning is given where it is kept, below); only
    // the operations that follow and the note's own events change it.
    int id() const { return m_id; }
    int typeObject() const { return m_typeObject; }
    TFunctional *sObject() const { return m_sObject; }
    bool menu_showed() const { return m_menu_showed; }
    int lbTag() const { return m_lbTag; }
    int state() const { return m_state; }
    int topmost() const { return m_topmost; }
    int h() const { return m_h; }
    int arch() const { return m_arch; }
    const QString &head() const { return m_head; }
    const QString &pictureType() const { return m_pictureType; }
    bool simpleMode() const { return m_simpleMode; }
    int alphaBlendValue() const { return m_alphaBlendValue; }
    QListWidgetItem *CurrentItem() const { return m_CurrentItem; }
    bool FShowVert() const { return m_FShowVert; }
    const QList<QIcon> &imlIcons() const { return m_imlIcons; }
    int Tag() const { return m_Tag; }

    // The row of a new note, appended after the window was made.
    void setId(int id) { m_id = id; }

    // Controls. Public for the tests that press and read them; nothing outside the note
    // assigns them.
    QWidget *sPanel4 = nullptr;
    QWidget *Panel1 = nullptr; // caption bar
    QLabel *lbCaption = nullptr;
    QWidget *pnBTNs = nullptr;
    QToolButton *bExpress = nullptr;
    QToolButton *bColor = nullptr;
    QToolButton *bTopMost = nullptr;
    QToolButton *bOpens = nullptr;
    QToolButton *bArchive = nullptr;
    QToolButton *bClose = nullptr;
    QFrame *sBevel1 = nullptr;
    QWidget *sPanel3 = nullptr; // body
    QWidget *pnlLeft = nullptr;
    QWidget *pnlRight = nullptr;
    QWidget *Panel2 = nullptr; // content area
    QWidget *pnlBottom = nullptr;
    QWidget *Panel5 = nullptr;
    QSlider *smTrackBar = nullptr;
    QWidget *Panel3 = nullptr;
    QWidget *Panel4 = nullptr;
    QLabel *Image1 = nullptr; // size grip
    QListWidget *lvIcons = nullptr;
    TPSplitter *pspl = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *saveTimer = nullptr;
    // Saves the text a short while after the last change, while notes save on focus loss: what
    // is typed into a note that keeps the focus survives a crash.
    QTimer *idleSaveTimer = nullptr;
    QPropertyAnimation *slide = nullptr; // the archived note's way off the screen

    // The height of the caption bar, which is all a rolled-up note shows.
    int captionHeight() const;
    // Gives the picture strip the height it can have in the content area now: the shortcut
    // icons, the strip, its drag bar and one line of text share it.
    void fitStrip();
    // Docks the drag bar under the picture strip and shows it, while the strip shows.
    void showDragBar();

    // ---- built from the note's row (NoteLoading.cpp) ----

    // Builds the window from the row of its note (every column of objects), as start-up and
    // the archive's restore build it: size, roll state, place, on-top style, colour, content,
    // shortcuts, picture strip, button panel, window title and caption. An attribute that is
    // null or no number (a file edited by hand) takes what a new note would get, so that one bad
    // row stops nothing. placed, when given, runs once the window has its size and place and
    // before anything is painted: the program may move it there or change the palette. The
    // window is left hidden and without a tray entry.
    void loadFromRow(TDataSet &row, const std::function<void()> &placed = {});
    // Builds the archive's preview (Mode::Preview) of note id from its row (cl and
    // PictureHeight at least; null when the row cannot be read): colour, content and picture
    // strip, the text read-only. A note the damaged database cannot give whole shows what
    // could be read, or a placeholder for a text that could not.
    void loadPreview(int id, TDataSet *row);
    // The integer in column of row, or fallback when it holds null or something that is no
    // number (the trouble is logged).
    static int rowAttribute(TDataSet &row, const char *column, int fallback);

    // ---- content and saving (NoteSaving.cpp) ----

    void getObject();
    // Brings the note forward as the active window with the keyboard in its text (rolled up:
    // in the window alone, away from the hidden text).
    void activateNote();
    // Writes the window's attributes into its row; false only when a write failed.
    bool saveParams();
    void saveTimerTimer();
    void idleSaveTimerTimer();
    // Under "save on focus loss": the text is saved idleSaveDelay ms after the last change, and
    // at most LongestSaveWaitMs after the first unsaved one however steadily the person types.
    static int idleSaveDelay;
    static constexpr int LongestSaveWaitMs = 5000;
    // Milliseconds of a steady clock, for the longest wait; tests put a clock of their own.
    static std::function<qint64()> steadyClock;
    // At program exit, saves what is not stored yet (a changed text, attributes a failed save
    // left behind), unless the note was closed; a note nobody changed is not written. Raises the
    // store's error when that fails.
    void saveAtExit();
    // Saves the text and shortcuts as the automatic saves do (focus loss, idle, timer): waiting
    // at most AutomaticSaveWaitMs for another program's lock; a failure is handed to the host,
    // which tells the person and calls this again later. True when saved.
    bool saveAutomatically();
    static constexpr int AutomaticSaveWaitMs = 250;
    // The last automatic save failed and nothing has been saved since.
    bool saveFailed() const { return m_saveFailed; }
    // Text typed that is not in the note's row yet (an open note only).
    bool hasUnsavedText() const;

    // ---- shortcut icons (NoteShortcuts.cpp) ----

    void readShortCuts();
    void saveShortCuts();
    // Shortcuts: the item whose selection changed, a double click on an item (opens its file),
    // the list's height and vertical scroll bar for its items.
    void ListView1SelectItem(QListWidgetItem *item);
    void ListView1DblClick(QListWidgetItem *item);
    void setlvIconsHeight();

    // ---- button panel, roll-up, on top, colour, slider (NoteControls.cpp) ----

    void setCapts();
    // Size of the window unrolled, which it takes now.
    void setUnrolledSize(QSize size);
    // Colour 1..4 of the note, painted at once.
    void setColor(int colour);
    // The on-top style, applied at once.
    void setTopMost(bool onTop);
    // Shows the caption bar's buttons or hides them; open: the panel counts as opened, so the
    // fold timer may fold it and the express button closes it.
    void setButtonPanel(bool shown, bool open);
    void buttonsVisible();
    void buttonsUnVisible();
    void setPnlColors(TfSObject *fsObject);
    void bExpressClick();
    void Timer1Timer();
    void bOpensClick();
    void bTopMostClick();
    void bColorClick();
    void sTrackBar1Change();
    // Shows the note unrolled (-1) at height h, or rolled up (any other value) to its caption bar.
    void setRollState(int st);
    // Applies the on-top style: -1 stays on top, 0 normal.
    void applyTopMost();

    // ---- tray-menu entry (NoteTrayEntry.cpp) ----

    // The note's entry in the tray menu has tag: the note takes the tag and captions the entry.
    void attachToTrayEntry(int tag);
    // The tray-menu entry of this note, found by the window's tag.
    void setCaptMenu(int tag);
    void setColorMenu(int tag);
    void delFromMenu(int tag);

    // ---- archiving, deleting, closing (NoteArchiving.cpp) ----

    // The archive button: an empty note is deleted, any other is stored as archived and slides
    // off the screen. The delete button: the note's rows go for good, after a question when the
    // settings ask for one. A failure to store leaves the note as it is and is shown.
    void bArchiveClick();
    void bCloseClick();
    // Type 1 without any text: archiving deletes it.
    bool isEmptyNote() const;
    // Milliseconds that an archived note takes to slide off the screen; 0 for none.
    static int slideDuration;
    // Closed (archived or deleted), or on its way off the screen: the note saves nothing more.
    bool isClosed() const { return m_closed; }
    // Ends the note's life on the desktop: a last save when it has the focus, then it hides and
    // saves nothing more.
    void FormClose();

    // ---- pictures (NotePictures.cpp) ----

    void setLbls();
    // Files dropped on the note: the first one, when it is a local picture file and the
    // settings show pictures, joins the picture strip. True when it was taken.
    bool WMDropFiles(const QMimeData *data);

    // ---- window events (NoteEvents.cpp) ----

    // Keys of the whole window: Delete outside the editor removes the selected pictures, F1
    // shows the help, Alt+F4 does nothing.
    void FormKeyDown(QKeyEvent *event);

signals:
    // The note was closed (archived or deleted) and is hidden: it saves nothing more.
    void closed();

protected:
    // NoteEvents.cpp
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // NotePictures.cpp
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // TfSObject.cpp
    void FormCreate();
    void buildControls();
    bool ask(const QString &message, const QString &caption);
    void reportFailure(const QString &what, const QString &detail);
    // A change of the note could not be stored: a damaged file goes to the host's repair, any
    // other failure is shown.
    void storeFailed(const std::exception &error);

    // NoteSaving.cpp
    void WMActivate(bool active);
    // Runs the save timer while the settings choose saving every ten minutes, and only then.
    void followSaveSetting();
    void saveContent();
    // An automatic save (focus loss, idle, timer), left to the host while saves fail anyway.
    void autoSave();
    void textChanged();
    // The window's title: the first line of the text, or the program's title without one.
    void showTitle();
    // The keyboard goes into the text, or into the window alone while the text is rolled up.
    void focusText();
    // The note was activated: the keyboard goes into the text, unless a selected picture keeps
    // it (backFromBox: the note was left for one of the program's modal boxes).
    void takeKeyboard(bool backFromBox);
    // An attribute changed (size, place, colour, on top, roll): stored as the automatic saves
    // store the text, left to the host's tries while saves fail.
    void saveAttributes();

    // NoteControls.cpp
    // A press on bClose or bArchive that is to count: not in the spot where the button panel
    // opened, unless the pointer has left that spot since.
    bool pressCounts(QObject *button, QEvent *event);
    // Runs the fold timer while the open panel may fold by the settings, and only then.
    void followFoldSetting();

    // NoteTrayEntry.cpp
    QAction *menuItem(int tag) const;

    // NoteArchiving.cpp
    // Stores text, shortcuts and attributes with arch 1, all or nothing.
    bool storeArchived();
    // Deletes the note's rows and closes it; false (and shown) when the rows stay.
    bool removeNote();
    // From here on the note saves nothing and its buttons do nothing.
    void stopSaving();
    // Hides the window for good.
    void finishClose();
    void slideAway();

    // NotePictures.cpp
    void deleteSelectedPictures();
    // The local picture file that a drop of data would bring, or "" for a drop to ignore.
    QString droppedPicture(const QMimeData *data) const;

    // The note's attributes, as saveParams stores them in its row.
    int m_id = 0;                     // nid_object
    int m_typeObject = 0;             // ty: 1 text only, 2 with pictures; 0 until getObject
    int m_lbTag = 1;                  // cl: colour 1..4
    int m_state = 0;                  // st: -1 unrolled, 0 rolled up to the caption bar
    int m_topmost = 0;                // tm: -1 on top, 0 normal
    int m_h = 0;                      // h: the height unrolled, kept while rolled up
    int m_arch = 0;                   // arch: 1 while the note is stored as archived, else 0
    QString m_head;                   // head: the first line as last taken (rolling up,
                                      // archiving, a first picture), listed by the archive
    QString m_pictureType;            // PictureType: extension of the last picture dropped
    TFunctional *m_sObject = nullptr; // the content; made by getObject, owned by the note
    bool m_simpleMode = false;        // the archive's preview (Mode::Preview)
    bool m_menu_showed = false;       // the caption bar's button panel is open
    int m_Tag = 0;                    // tag of the note's tray entry
    int m_alphaBlendValue = 200;      // the window's alpha, 50..255, from the slider
    bool mDown = false;               // a mouse button held on the caption or the size grip
    bool thisMouse = false;           // the mouse is on bColor, bOpens or bClose: no folding
    QListWidgetItem *m_CurrentItem = nullptr; // the shortcut whose selection changed last;
                                              // nothing in the program reads it
    bool m_FShowVert = false;                 // lvIcons shows its vertical scroll bar
    // The shortcut icons, one per file extension (compared without case): the icon of
    // iconExtensions[i] is m_imlIcons[i].
    QStringList iconExtensions;
    QList<QIcon> m_imlIcons;
    QString m_storedShortCuts; // the ShortCuts column as read or stored last
    // Kept for their names, though they steer nothing.
    bool RtfSave = false; // true from creation on: the focus-loss save's check always passes
    int STState = 0;      // 1 from creation on; nothing reads it
    int oldtopmost = 0;   // -1 from creation on; nothing reads it

    Settings &m_settings;
    NoteHost *m_host;
    int m_savesSuspended = 0; // the SavesSuspended guards alive
    bool m_closed = false;
    bool m_programClose = false;
    QPoint m_dragOffset;
    bool m_moved = false;
    qint64 m_unsavedSince = -1; // steadyClock() at the first change not yet saved; -1 for none
    bool m_saveFailed = false;
    bool m_attributesUnsaved = false; // an attribute save failed or was left to the host
    bool m_gripDrag = false;          // the size grip is being dragged
    bool m_leftForBox = false;        // deactivated for a modal box of the program
    // Where bExpress stood (global) when it opened the panel, while the pointer has not left
    // that spot since; null otherwise. The button that opening put there does not take a press
    // in it.
    QRect m_openedAt;
};
