#pragma once

#include "Colors.h"

#include <array>

class Settings;

// The current palette, indexed by a note's colour number: colors[1] .. colors[4].
extern std::array<TColor, 5> colors;

// Fills colors from the palette setting; a palette without a choice becomes the pale one. No
// window is repainted here.
void setReColors(Settings &settings);
