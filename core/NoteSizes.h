#pragma once

// Sizes every layer agrees on for a note window.

// The smallest width and height of an unrolled note, also the least a new note's size may be set
// to.
constexpr int MinimumNoteSide = 120;
// The picture strip's height when none was ever stored.
constexpr int DefaultStripHeight = 150;
