#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>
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
class TfSObject : public QWidget
{
    Q_OBJECT
public:
    // A note on the desktop, or the archive's preview of one: the content alone, read-only in
    // use, without caption bar, bottom strip, shortcuts or drag bar, and never saved.
    enum class Mode { Desktop, Preview };

    // settings: the program's settings, read while the note lives; host: the program around the
    // note (its tray entry, questions, help, opening files, error messages), or null for none.
    explicit TfSObject(Settings &settings, NoteHost *host = nullptr, Mode mode = Mode::Desktop,
                       QWidget *parent = nullptr);
    ~TfSObject() override;

    // Builds the window from the row of its note (every column of objects), as start-up and
    // the archive's restore build it: size, roll state, place, on-top style, colour, content,
    // shortcuts, picture strip, button panel, window title and caption. An attribute that is
    // null or no number (a file edited by hand) takes what a new note would get, so that one bad
    // row stops nothing. placed, when given, runs once the window has its size and place and
    // before anything is painted: the program may move it there or change the palette. The
    // window is left hidden and without a tray entry.
    void loadFromRow(TDataSet &row, const std::function<void()> &placed = {});
    // Builds the archive's preview (Mode::Preview) of note id from its row (cl and
    // PictureHeight at least): colour, content and picture strip, the text read-only.
    void loadPreview(int id, TDataSet &row);
    // The integer in column of row, or fallback when it holds null or something that is no
    // number (the trouble is logged).
    static int rowAttribute(TDataSet &row, const char *column, int fallback);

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

    // Fields.
    int id = 0;
    int typeObject = 0;
    TFunctional *sObject = nullptr;
    bool RtfSave = false;
    int STState = 0;
    bool menu_showed = false;
    bool mDown = false;
    int lbTag = 1;
    int state = 0;
    int topmost = 0;
    int oldtopmost = 0;
    int h = 0;
    int arch = 0;
    QString head;
    bool thisMouse = false;
    QString pictureType;
    bool simpleMode = false;
    int alphaBlendValue = 200;
    QListWidgetItem *CurrentItem = nullptr; // the shortcut whose selection changed last
    bool FShowHoriz = false;                // lvIcons never shows a horizontal scroll bar
    bool FShowVert = false;
    // The shortcut icons, one per file extension (compared without case): the icon of
    // iconExtensions[i] is imlIcons[i].
    QStringList iconExtensions;
    QList<QIcon> imlIcons;

    // Milliseconds that an archived note takes to slide off the screen; 0 for none.
    static int slideDuration;
    // Under "save on focus loss": the text is saved idleSaveDelay ms after the last change, and
    // at most LongestSaveWaitMs after the first unsaved one however steadily the person types.
    static int idleSaveDelay;
    static constexpr int LongestSaveWaitMs = 5000;
    // Milliseconds of a steady clock, for the longest wait; tests put a clock of their own.
    static std::function<qint64()> steadyClock;

    // Controls.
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

    // Set-up and saving.
    void getObject();
    // Writes the window's attributes into its row; false only when a write failed.
    bool saveParams();
    void setCapts();
    void setLbls();
    void readShortCuts();
    void saveShortCuts();

    // Shortcuts: the item whose selection changed, a double click on an item (opens its file),
    // the list's height and vertical scroll bar for its items.
    void ListView1SelectItem(QListWidgetItem *item);
    void ListView1DblClick(QListWidgetItem *item);
    void setlvIconsHeight();

    // The archive button: an empty note is deleted, any other is stored as archived and slides
    // off the screen. The delete button: the note's rows go for good, after a question when the
    // settings ask for one. A failure to store leaves the note as it is and is shown.
    void bArchiveClick();
    void bCloseClick();
    // Type 1 without any text: archiving deletes it.
    bool isEmptyNote() const;
    // Keys of the whole window: Delete outside the editor removes the selected pictures, F1
    // shows the help, Alt+F4 does nothing.
    void FormKeyDown(QKeyEvent *event);
    // Files dropped on the note: the first one, when it is a local picture file and the
    // settings show pictures, joins the picture strip. True when it was taken.
    bool WMDropFiles(const QMimeData *data);

    // Controls' behaviour.
    void buttonsVisible();
    void buttonsUnVisible();
    void setPnlColors(TfSObject *fsObject);
    void bExpressClick();
    void Timer1Timer();
    void bOpensClick();
    void bTopMostClick();
    void bColorClick();
    void sTrackBar1Change();
    void saveTimerTimer();
    void idleSaveTimerTimer();

    // The tray-menu entry of this note, found by the window's tag.
    int Tag = 0;
    void setCaptMenu(int tag);
    void setColorMenu(int tag);
    void delFromMenu(int tag);

    // Shows the note unrolled (-1) at height h, or rolled up (any other value) to its caption bar.
    void setRollState(int st);
    // Applies the on-top style: -1 stays on top, 0 normal.
    void applyTopMost();
    // Closed (archived or deleted), or on its way off the screen: the note saves nothing more.
    bool isClosed() const { return m_closed; }
    // Ends the note's life on the desktop: a last save when it has the focus, then it hides and
    // saves nothing more.
    void FormClose();
    // Saves the text, shortcuts and attributes at program exit, unless the note was closed.
    // Raises the store's error when the text or the shortcuts cannot be saved.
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
    // The height of the caption bar, which is all a rolled-up note shows.
    int captionHeight() const;
    // Gives the picture strip the height it can have in the content area now: the shortcut
    // icons, the strip, its drag bar and one line of text share it.
    void fitStrip();
    // Docks the drag bar under the picture strip and shows it, while the strip shows.
    void showDragBar();

signals:
    // The note was closed (archived or deleted) and is hidden: it saves nothing more.
    void closed();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate();
    void buildControls();
    void WMActivate(bool active);
    void saveContent();
    // An automatic save (focus loss, idle, timer), left to the host while saves fail anyway.
    void autoSave();
    void textChanged();
    QAction *menuItem(int tag) const;
    bool ask(const QString &message, const QString &caption);
    void reportFailure(const QString &what, const QString &detail);
    // Stores text, shortcuts and attributes with arch 1, all or nothing.
    bool storeArchived();
    // Deletes the note's rows and closes it; false (and shown) when the rows stay.
    bool removeNote();
    void deleteSelectedPictures();
    // The local picture file that a drop of data would bring, or "" for a drop to ignore.
    QString droppedPicture(const QMimeData *data) const;
    // From here on the note saves nothing and its buttons do nothing.
    void stopSaving();
    // Hides the window for good.
    void finishClose();
    void slideAway();
    // The second click of a double click on the button that opened the panel: the buttons have
    // moved since its first click.
    bool panelJustOpened() const;

    Settings &m_settings;
    NoteHost *m_host;
    int m_savesSuspended = 0; // the SavesSuspended guards alive
    bool m_closed = false;
    bool m_programClose = false;
    QPoint m_dragOffset;
    bool m_moved = false;
    qint64 m_unsavedSince = -1; // steadyClock() at the first change not yet saved; -1 for none
    bool m_saveFailed = false;
    QElapsedTimer m_panelOpened;
};
