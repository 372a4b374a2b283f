#pragma once

#include <QObject>

class QWidget;
class QWindow;

// Keeps a dialog above the notes kept on top while it is the active window. Those notes share
// the window manager's top layer: an ordinary window would open under them, its controls hidden
// by a note. Once a note, another window of the program or another program takes the keyboard,
// the dialog leaves that layer and the notes stand above it again; a box of the program, which
// stands above the dialog for a moment, leaves it where it is.
class AboveNotes : public QObject
{
public:
    explicit AboveNotes(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusWindowChanged(QWindow *focus);
    void setAbove(bool above);

    QWidget *m_dialog;
};
