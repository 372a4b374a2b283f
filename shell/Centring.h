#pragma once

class QWidget;

// Centres a window in the work area of the primary screen, never above or left of it: where a
// dialog of the program appears each time it is shown.
void centreInWorkArea(QWidget *window);
