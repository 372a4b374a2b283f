#pragma once

#include <cmath>

// Rounds to the nearest integer, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode is to-nearest-even
}
