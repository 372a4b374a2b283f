#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

// Answers a modal window as a person does: once it is the program's open modal window, answer
// runs from the event loop. A window that has not shown within timeoutMs counts as missing
// (shown() stays false), and if it shows later it is closed at once; a window that answer leaves
// open is closed too. Either way the test goes on and fails where it checks, instead of hanging
// in the window's event loop.
class ModalAnswer : public QObject
{
public:
    ModalAnswer(QWidget *window, std::function<void()> answer, int timeoutMs = 5000);

    // The window showed in time and answer has run.
    bool shown() const { return m_answered; }

private:
    void look();

    QPointer<QWidget> m_window;
    std::function<void()> m_answer;
    QDeadlineTimer m_deadline;
    QTimer m_poll;
    bool m_answered = false;
};
