#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every modal window of the program (message boxes, the message form, about, the font dialog)
// is shown through here, so each one stands above every note window, on top or not, and takes
// the focus: a box hidden under an on-top note would leave the program looking frozen. When it
// closes, the keyboard goes back to the window that had it before. A quit request that arrives
// while boxes are open ends them first (endAll).
namespace Boxes {

enum class Kind { Plain, Information, Warning, Error };

// Shows dialog modally above the notes and returns QDialog::exec's result; afterwards the window
// that was active before it is active again, with its focus widget. While a quit is pending no
// new box opens: the call returns QDialog::Rejected at once.
int exec(QDialog &dialog);

// A message with one OK button under title (the program's name when empty).
void message(const QString &text, Kind kind = Kind::Warning, const QString &title = QString(),
             QWidget *parent = nullptr);

// A message with the given buttons, the first the default; the index of the button pressed, or
// -1 when the box was closed without one: Escape, the frame's close button or a quit. Callers
// take -1 as the answer that loses nothing, whatever the number of buttons.
int choose(const QString &text, const QStringList &buttons, Kind kind = Kind::Warning,
           const QString &title = QString(), QWidget *parent = nullptr);

// A message that does not take the keyboard: it stands above the notes without being activated
// and without blocking any window, so that typing goes on where it was. For news that arrives
// while the person works (a save that failed in the background).
// It covers neither the window that has the keyboard nor another notice: it stands in a corner
// of the work area, the one by the notification area first, else beside that window, and moves
// away when the keyboard goes to a window under it. One notice per cause (the text itself when
// cause is empty): news of a cause whose notice is up replaces that notice. While a box waits
// for an answer, a new notice waits for it, so that it never stands over the box. It closes with
// its button, and once it has the keyboard with Return, Space or Escape.
void notify(const QString &text, Kind kind = Kind::Warning, const QString &title = QString(),
            const QString &cause = QString());
// The notice of cause goes, shown or waiting: its news is over.
void withdraw(const QString &cause);
// Closes every notice (at exit).
void closeNotices();

// Whether window is one of the boxes or notices shown through here: going back from one to the
// window below is no new visit of that window.
bool isBox(const QObject *window);

// The width at which the window manager's frame shows the whole title of window (written in a
// bold face about the size of the window's own, beside the frame's icon and buttons).
int titleWidth(const QWidget &window, const QString &title);

// How many boxes are open now (a box can open another); notices do not count.
int depth();

// Rejects every open box; once the outermost one has returned to its caller, then runs from the
// event loop. Until then exec opens no new box.
void endAll(std::function<void()> then);

} // namespace Boxes
