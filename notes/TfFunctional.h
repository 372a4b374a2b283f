#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QTimer;

// The never-shown holder of a note's picture strip. The strip (pnScroller with everything in it)
// moves into the note window with the note's first picture; the timers stay here.
class TfFunctional : public QWidget
{
    Q_OBJECT
public:
    explicit TfFunctional(QWidget *parent = nullptr);
    ~TfFunctional() override;

    QWidget *pnScroller = nullptr; // the strip; hidden until the first picture
    QWidget *scroller = nullptr;   // holds the picture panels, left to right
    QWidget *pnImgLeft = nullptr;
    QWidget *pnImgRight = nullptr;
    QLabel *Image1 = nullptr; // left arrow
    QLabel *Image2 = nullptr; // right arrow
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

    int currpos = 0;
    int maxpos = 0;
    int PictureHeight = 0;
    int idObj = 0;

    // The picture panels of the strip, left to right.
    QList<QWidget *> picturePanelWidgets() const;
    // Puts the strip into a note's content area, right under its shortcut list (the first
    // widget of the area's box layout).
    void lendStrip(QWidget *notePanel);
    // Heights of the pictures' file-name labels: 13 shown, 0 hidden.
    void setFileNameLabelHeights(int height);
    void setVisibleImgScroll();
    void scrollerResize();

    // Loads the note's stored pictures into the strip; the strip goes into notePanel when the
    // note has any.
    void readPictures(QWidget *notePanel);
    // Stores a dropped picture as a row of the note; returns its key.
    int storePicture(int noteId, const QByteArray &fileBytes, const QImage &image,
                     const QString &pictureType, const QString &fileName);
    // File name (without folder) of the first picture in the strip, or "".
    QString firstPictureName() const;
};
