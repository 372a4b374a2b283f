#pragma once

#include <QWidget>

class QLabel;

// The drag bar under a note's picture strip: dragging it sets the strip's height.
class TPSplitter : public QWidget
{
    Q_OBJECT
public:
    explicit TPSplitter(QWidget *parent = nullptr); // Create

    bool mDown = false;
    QWidget *control = nullptr; // the strip whose height the bar sets
    int wleft = 0;
    QLabel *image = nullptr;

    // Docks the bar right under control, as wide as it (in control's box layout, right after it).
    void position();
    void setGrip(const QPixmap &picture);
};
