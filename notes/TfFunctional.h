#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class Settings;

// How the strip sizes a picture; decoding and encoding pictures is formats/PictureCodec.h.
namespace Pictures {

// The width of a picture panel: pictures lower than the panel keep their width, higher ones
// are scaled to the panel's height less the file-name label, a half rounded to even.
int panelWidth(QSize picture, int panelHeight, int labelHeight);

} // namespace Pictures

// A hint that shows text as it is, even when it looks like markup (a file name, a first line).
QString plainHint(const QString &text);

// A picture of the strip, drawn proportionally into its area. It is decoded when first painted
// and held only at the size it is shown. A picture that does not decode shows a grey placeholder
// with its file name.
class PictureImage : public QWidget
{
    Q_OBJECT
public:
    PictureImage(const QByteArray &bytes, const QString &pictureType, const QString &fileName,
                 QWidget *parent = nullptr);

    bool isPlaceholder() const { return m_placeholder; }
    // The picture's own size (a placeholder counts as 100 x 100).
    QSize pictureSize() const { return m_size; }
    // The picture at its full size; null for a placeholder.
    QImage fullImage() const;
    // Decodes the picture for the size it is drawn at now; false when it does not decode.
    bool prepare();
    // Size of the picture as drawn in the current area.
    QSize shownSize() const;
    // The picture is stored in row nid_picture: once it is shown, its bytes are read from there
    // again when they are needed (a new size, a copy) instead of being kept in memory.
    void readFromRow(int nid_picture);
    QMenu *menu = nullptr; // the copy menu; none for a picture that does not decode

signals:
    void clicked(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QByteArray bytes() const;
    void becomePlaceholder(const QString &why);
    // prepare() for a paint: false also when the stored picture cannot be read now.
    bool prepareForPaint();

    QByteArray m_bytes;
    int m_row = 0;
    QString m_pictureType;
    QString m_fileName;
    QSize m_size;
    QPixmap m_shown;
    bool m_placeholder = false;
    bool m_pressed = false;
};

// One picture of the strip: the picture, its file-name label at the bottom and a 1-pixel navy
// frame that shows while the picture is selected (then the picture is inset by 3 pixels).
class PicturePanel : public QWidget
{
    Q_OBJECT
public:
    PicturePanel(const QByteArray &bytes, const QString &pictureType, const QString &fileName,
                 QWidget *parent);

    int Tag = 0; // nid_picture of the picture's row
    PictureImage *image = nullptr;
    QLabel *label = nullptr;
    std::array<QWidget *, 4> frame{}; // left, top, right, bottom

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    int labelHeight() const { return m_labelHeight; }
    void setLabelHeight(int height);
    // Places the picture, the label and the frame in the panel's current size.
    void arrange();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_selected = false;
    int m_labelHeight = 0;
};

// The never-shown holder of a note's picture strip. The strip (pnScroller with everything in it)
// moves into the note window with the note's first picture; the timers stay here.
class TfFunctional : public QWidget
{
    Q_OBJECT
public:
    explicit TfFunctional(const Settings &settings, QWidget *parent = nullptr);
    ~TfFunctional() override;

    QWidget *pnScroller = nullptr; // the strip; hidden until the first picture
    QWidget *scroller = nullptr;   // holds the picture panels, left to right
    QWidget *pnImgLeft = nullptr;
    QWidget *pnImgRight = nullptr;
    QLabel *Image1 = nullptr; // left arrow
    QLabel *Image2 = nullptr; // right arrow
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

    int currpos = 0; // offset of the panels: 0 unscrolled, negative while scrolled left
    int maxpos = 0;  // width of the laid-out panels with their gaps (0 without panels)
    int PictureHeight = 0;
    int idObj = 0;
    bool preview = false; // the strip of the archive's preview stores nothing

    static constexpr int Gap = 5;        // between two picture panels
    static constexpr int ScrollStep = 3; // pixels per arrow timer tick

    // The picture panels of the strip, left to right.
    QList<QWidget *> picturePanelWidgets() const;
    QList<PicturePanel *> picturePanels() const;
    // Puts the strip into a note's content area, right above its text (and so under its
    // shortcut list, when it has one).
    void lendStrip(QWidget *text);
    // The strip's height as it is stored (PictureHeight), before the pictures are read.
    void setStripHeight(int height);
    // Shows the strip at its stored height, or lower when the note has only room pixels for it
    // (never so low that its drag bar could not raise it again). The stored height stays.
    void fitStripHeight(int room);
    // The user dragged the strip to height: it is kept and stored with the note.
    void keepStripHeight(int height);
    // The copy item of every picture's menu, in the current language.
    void setCapts();
    // Heights of the pictures' file-name labels: 13 shown, 0 hidden.
    void setFileNameLabelHeights(int height);
    // Shows each arrow while there is something to scroll to on its side, and keeps the offset
    // within the pictures.
    void setVisibleImgScroll();
    // The strip's size changed: rescales the pictures to its height and lays them out again.
    void scrollerResize();
    // One arrow step: Timer1 scrolls towards the first picture, Timer2 towards the last.
    void Timer1Timer();
    void Timer2Timer();
    // Click on a picture: selects it alone, or with Shift adds it to the selection or removes it.
    void spImgClick(PicturePanel *panel, Qt::KeyboardModifiers modifiers);
    // The copy item of a loaded picture's menu: the picture goes to the clipboard.
    void N1Click(QAction *item);

    // Loads the note's stored pictures into the strip; the strip goes above text when the note
    // has any.
    void readPictures(QWidget *text);
    // Appends a picture panel at the right end, as high as the strip, with the copy menu, and
    // returns it. tag is the picture's nid_picture, 0 while it is not stored yet (the panel then
    // keeps the bytes).
    PicturePanel *appendPicture(const QByteArray &bytes, const QString &pictureType,
                                const QString &fileName, int tag);
    // Removes the panel of picture nid_picture and lays the rest out from the start; false when
    // the strip has no such panel.
    bool removePicturePanel(int nid_picture);
    // Scrolls back to the first picture and places the pictures from there, Gap pixels apart.
    void layOutFromStart();
    // File name (without folder) of the first picture in the strip, or "".
    QString firstPictureName() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int contentWidth() const;
    void showStripHeight(int height);
    // Places every panel from currpos on, leaving Gap pixels between two.
    void layoutPanels();
    int labelHeightSetting() const;

    const Settings &m_settings;
};
