#pragma once

#include <QWidget>
#include <limits>

class QLabel;

// The drag bar under a note's picture strip: dragging it sets the strip's height.
class TPSplitter : public QWidget
{
    Q_OBJECT
public:
    explicit TPSplitter(QWidget *parent = nullptr); // Create

    static constexpr int BarHeight = 10;
    // The strip keeps more than this many pixels, and stays this far inside the bar's parent.
    static constexpr int Margin = 10;

    bool mDown = false;
    QWidget *control = nullptr; // the strip whose height the bar sets
    int wleft = 0;
    QLabel *image = nullptr; // the grip picture
    // The highest the strip may be dragged: what leaves room for the bar and what follows it.
    int maximum = std::numeric_limits<int>::max();

    // Docks the bar right under control, as wide as it (in control's box layout, right after it),
    // in its parent's colour.
    void position();
    void setGrip(const QPixmap &picture);

    // A pointer move of y pixels (from the bar's top) while the button is held: the strip's new
    // height is taken when it stays within the bounds, else the move is ignored; a height past
    // maximum stops at maximum.
    void wwMouseMove(int y);

signals:
    // The user gave the strip a new height.
    void dragged(int height);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
