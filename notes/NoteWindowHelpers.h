#pragma once

#include <QString>
#include <exception>
#include <optional>

class QPixmap;
class QToolButton;

// Small pieces that more than one of the note window's files use.
namespace NoteWindow {

// A change of the note that did not reach the notes' file, in the person's words; the engine's
// own go to the log.
QString notStored(int id, const std::exception &error);

void setGlyph(QToolButton *button, const QPixmap &picture);

// The extension of a file name from its last dot, dot included, as written; "" without one.
QString extensionOf(const QString &path);

// The height of all screens together; none without a screen.
std::optional<int> virtualScreenHeight();

} // namespace NoteWindow
