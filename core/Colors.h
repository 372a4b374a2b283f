#pragma once

#include <QColor>

// Colours as the program stores them: 0x00BBGGRR (red in the lowest byte), or a system colour
// constant (0xFF0000nn) that stands for a colour of the desktop's palette.
using TColor = qint32;

constexpr TColor clInfoBk = static_cast<TColor>(0xFF000018);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);

QColor toQColor(TColor color);
TColor fromQColor(const QColor &color);
