#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the note buttons, the tray swatches, the drag bar and the program icon,
// painted in code so that they scale cleanly and need no image files.
namespace Glyphs {

QColor swatchColor(int colorNumber);  // 1 to 4: blue, green, magenta, yellow-orange
QPixmap colorButton(int colorNumber); // 18x18
QIcon colorSwatch(int colorNumber);   // 16x16, for the tray menu
QPixmap topMost(bool onTop);
QPixmap opens(bool rolledUp);
QPixmap express(bool panelOpen);
QPixmap archive();
QPixmap close();
QPixmap splitter();                  // 169x26 grip of the picture strip's drag bar
QPixmap stripArrow(bool pointsLeft); // 16x16 scroll arrows of the picture strip
QIcon appIcon();

} // namespace Glyphs
