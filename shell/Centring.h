#pragma once

class QWidget;

// Centres a window in the work area of the primary screen, never above or left of it, by the
// frame it has now: where a new note appears.
void centreInWorkArea(QWidget *window);

// The same for a dialog as it is shown: placed at once by the frame it had before, and again
// once the window manager has framed it, by that frame. Each showing has a new frame, whose size
// is not known before; a window placed by a guessed frame stands off the centre, or off the
// screen. A frame larger than the work area makes the window smaller to fit.
void centreInWorkAreaFramed(QWidget *window);
