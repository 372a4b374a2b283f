#pragma once

class QWidget;

// Centres a window in the work area of the primary screen, never above or left of it: where a
// dialog of the program appears each time it is shown.
void centreInWorkArea(QWidget *window);

// The same at a showing, and once more when the window manager has framed the window: before
// the first showing the frame's size is unknown, and a tall window centred without it sticks out
// of the work area. A frame larger than the work area makes the window smaller to fit.
void centreInWorkAreaFramed(QWidget *window);
