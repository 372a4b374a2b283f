#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Tells a form when it becomes the program's focused form: when it was just shown, or when the
// focus came to it from another window of this program. Coming back to it from another program,
// while it stayed the program's focused form, or from one of the program's boxes, does not
// count.
class FormActivation : public QObject
{
    Q_OBJECT
public:
    explicit FormActivation(QWidget *form);

signals:
    void activated();
    // The form became active again while it stayed the program's focused form: the focus came
    // back to it from another program (not from one of the program's boxes).
    void returned();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    bool m_shown = false;           // shown and not yet activated since
    QPointer<QWidget> m_lastActive; // the program's window that last had the focus
    bool m_afterBox = false;        // a box had the focus since
    bool m_active = false;          // the form has the focus
};
