#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// How a note's first line becomes its tray-menu caption.
namespace TrayCaption {

// Nothing beyond this many characters of a line is measured: a caption of a few hundred pixels
// never shows more, so a line of megabytes costs what a short one does.
constexpr qsizetype MeasuredLimit = 1024;

// The width in pixels of a text drawn on one line.
using Advance = std::function<int(QStringView)>;

// The caption of line in at most width pixels: the line itself when it fits; else its longest
// start that fits, cut between characters, less two characters, followed by "..." (*cut is then
// set). Only a start of at most MeasuredLimit characters is ever handed to advance.
QString fit(QStringView line, int width, const Advance &advance, bool *cut = nullptr);

} // namespace TrayCaption
