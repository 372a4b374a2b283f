#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every modal window of the program (message boxes, the message form, about, the font dialog)
// is shown through here, so each one stands above every note window, on top or not, and takes
// the focus: a box hidden under an on-top note would leave the program looking frozen. A quit
// request that arrives while boxes are open ends them first (endAll).
namespace Boxes {

enum class Kind { Plain, Information, Warning, Error };

// Shows dialog modally above the notes and returns QDialog::exec's result. While a quit is
// pending no new box opens: the call returns QDialog::Rejected at once.
int exec(QDialog &dialog);

// A message with one OK button under title (the program's name when empty).
void message(const QString &text, Kind kind = Kind::Warning, const QString &title = QString(),
             QWidget *parent = nullptr);

// A message with the given buttons, the first the default; the index of the button pressed, or
// -1 when the box was closed without one.
int choose(const QString &text, const QStringList &buttons, Kind kind = Kind::Warning,
           const QString &title = QString(), QWidget *parent = nullptr);

// How many boxes are open now (a box can open another).
int depth();

// Rejects every open box; once the outermost one has returned to its caller, then runs from the
// event loop. Until then exec opens no new box.
void endAll(std::function<void()> then);

// For tests: every box is handed to answerer instead of the screen, fully prepared (texts,
// buttons), and answerer's result stands for the person's answer: exec's result for exec, the
// index of the button pressed (-1: closed) for message and choose, whose dialog is a
// QMessageBox. A null answerer restores the screen.
using Answerer = std::function<int(QDialog &)>;
void setAnswerer(Answerer answerer);

} // namespace Boxes
